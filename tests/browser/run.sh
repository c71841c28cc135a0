#!/usr/bin/env bash
# Runs the browser tests; exit 77 (skipped) only when the machine has no Chromium.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -x /usr/bin/chromium ]; then
  echo "SKIPPED: /usr/bin/chromium is not installed (scripts/bootstrap.sh installs it)"
  exit 77
fi
if [ ! -d node_modules/playwright-core ]; then
  echo "tests/browser: playwright-core is missing: run scripts/bootstrap.sh" >&2
  exit 1
fi
exec node --test --test-concurrency=1 sheets.test.mjs
