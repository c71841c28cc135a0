#!/usr/bin/env bash
# Builds and runs every test, optimised and under AddressSanitizer + UndefinedBehaviorSanitizer
# (the browser tests in the optimised build only),
# then the threaded tests under ThreadSanitizer, then every fuzz target briefly (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/check-names.sh   # no two source files share a name
# the layers: no include and no library of a lower layer uses a higher one
python3 scripts/check-layers.py
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for config in release asan; do
  echo "== $config"
  scripts/build.sh "$config"
  # the module's one front door: nm -D lists exactly the exports of src/entry/exports.map
  python3 scripts/check-exports.py "build/$config"
  # the browser tests (Chromium against the server) run once, in the release leg
  skip=()
  [ "$config" = release ] || skip=(-LE browser)
  ctest --test-dir "build/$config" --output-on-failure -j2 "${skip[@]}"
done
if grep -rqs 'LABELS tsan' tests; then
  echo "== tsan"
  # only the threaded tests (and what they need) are built under ThreadSanitizer
  scripts/build.sh tsan --configure-only
  mapfile -t threaded < <(ctest --test-dir build/tsan -N -L tsan | awk '/Test +#[0-9]+:/ {print $3}')
  scripts/build.sh tsan --target "${threaded[@]}"
  ctest --test-dir build/tsan --output-on-failure -j2 -L tsan
fi
echo "== fuzz"
# every fuzz target over its seed corpus, then a few seconds of fuzzing each
scripts/fuzz.sh all "${THERMALUI_FUZZ_SECONDS:-8}"
