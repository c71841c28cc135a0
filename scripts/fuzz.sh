#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each over its seed corpus in
# fuzz/corpus/<target>, then fuzzes it for SECONDS more (default 60). New inputs go to
# build/fuzz/corpus/<target>, crashes to build/fuzz/artifacts/; a crash fails the script.
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
target=${1:-all}
seconds=${2:-60}
targets=(fuzz_ini fuzz_record fuzz_card fuzz_roundtrip fuzz_devmode fuzz_host_devmode fuzz_ui_script fuzz_store fuzz_serve)
if [ "$target" != all ]; then
  if [[ ! " ${targets[*]} " =~ " $target " ]]; then
    echo "fuzz.sh: unknown target '$target' (${targets[*]}, all)" >&2
    exit 2
  fi
  targets=("$target")
fi
scripts/build.sh fuzz --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p build/fuzz/artifacts
for t in "${targets[@]}"; do
  echo "== $t: seed corpus, then ${seconds}s"
  extra=()
  # The server's sheets live on threads of their own across inputs: what they hold when one input
  # ends is in use, not leaked, so the per-input leak check would only report them.
  [ "$t" = fuzz_serve ] && extra=(-detect_leaks=0)
  mkdir -p "build/fuzz/corpus/$t"
  build/fuzz/bin/"$t" "${extra[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$t-" "build/fuzz/corpus/$t" "fuzz/corpus/$t" 2>&1 |
    grep -E '^(INFO: seed corpus|#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|SUMMARY|Done)' &&
    status=0 || status=("${PIPESTATUS[@]}")
  # the fuzzer's own status decides (the filter's says only whether a line matched)
  test "${status[0]}" -eq 0 || { echo "fuzz.sh: $t failed; the input is in build/fuzz/artifacts/" >&2; exit 1; }
done
