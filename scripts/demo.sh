#!/usr/bin/env bash
# Builds the optimised host and the sample rendering driver, then runs the main job on the
# embedded sample printers: every model read through the compiled database and its INI file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh release --target thermalui_host
exec build/release/bin/thermalui demo "$@"
