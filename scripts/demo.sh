#!/usr/bin/env bash
# Builds the optimised configuration and runs the main job on the embedded sample printers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh release
exec build/release/bin/thermalui demo "$@"
