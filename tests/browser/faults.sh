#!/usr/bin/env bash
# Runs the browser tests once for each fault of faults.mjs and says which tests failed: every fault
# must fail at least one. Takes the environment run.sh takes (THERMALUI_HOST, THERMALUI_SAMPLES).
set -uo pipefail
cd "$(dirname "$0")"
faults=$(node -e 'import("./faults.mjs").then((m) => console.log(Object.keys(m.FAULTS).join(" ")))')
missed=0
for fault in ${1:-$faults}; do
  log=$(THERMALUI_FAULT=$fault node --test --test-concurrency=1 sheets.test.mjs 2>&1)
  failed=$(grep -E '^not ok' <<<"$log" | sed 's/^not ok [0-9]* - //' | paste -sd ';')
  if [ -z "$failed" ]; then
    echo "$fault: NOT NOTICED"
    missed=1
  else
    echo "$fault: failed: $failed"
  fi
done
exit $missed
