#!/usr/bin/env bash
# Configures and builds one configuration: release (optimised), asan (ASan + UBSan), tsan,
# or fuzz (clang, libFuzzer targets with ASan + UBSan).
# Usage: scripts/build.sh CONFIG [--configure-only | cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}; shift || true
case "$config" in
  release) extra=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    extra=(-DCMAKE_BUILD_TYPE=Debug -DTHERMALUI_SANITIZE=address -DTHERMALUI_BENCH=OFF) ;;
  tsan)    extra=(-DCMAKE_BUILD_TYPE=Debug -DTHERMALUI_SANITIZE=thread -DTHERMALUI_BENCH=OFF) ;;
  fuzz)    extra=(-DCMAKE_BUILD_TYPE=Debug -DTHERMALUI_SANITIZE=fuzzer -DTHERMALUI_BENCH=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "build.sh: unknown configuration '$config' (release, asan, tsan, fuzz)" >&2; exit 2 ;;
esac
if command -v ccache >/dev/null; then
  # several checkouts of the project share one compiler cache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  extra+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "build/$config/build.ninja" ]; then
  cmake -S . -B "build/$config" -G Ninja "${extra[@]}" >/dev/null
fi
[ "${1:-}" = "--configure-only" ] && exit 0
cmake --build "build/$config" "$@"
