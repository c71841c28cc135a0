#!/usr/bin/env bash
# Fails when two source files of the tree share a file name (in different folders): tools and people
# that key files by name would take one for the other. Sources are C++, Python, shell, JavaScript
# and CMake modules; CMakeLists.txt, READMEs and data files (fixtures, samples, texts) may repeat.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='\.(c|cc|cpp|h|hpp|py|sh|js|mjs|cmake)$'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files | grep -E "$pattern" || true)
else
  files=$(find . -path ./build -prune -o -type f -print | sed 's#^\./##' | grep -E "$pattern" || true)
fi
repeated=$(printf '%s\n' "$files" | awk -F/ 'NF {print $NF}' | sort | uniq -d)
if [ -n "$repeated" ]; then
  echo "check-names: these file names stand in more than one folder:" >&2
  for name in $repeated; do
    printf '%s\n' "$files" | awk -F/ -v n="$name" '$NF == n {print "  " $0}' >&2
  done
  exit 1
fi
echo "check-names: every source file name is unique"
