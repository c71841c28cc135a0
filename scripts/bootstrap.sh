#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing. Safe to run again.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
          libpq-dev postgresql postgresql-contrib libcli11-dev nlohmann-json3-dev libcups2-dev python3
          cups cups-client cups-daemon
          clang libclang-rt-14-dev libcpp-httplib-dev
          chromium nodejs)
missing=()
# npm comes with some builds of nodejs; Debian's own nodejs needs its npm package
command -v npm >/dev/null || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The browser tests' driver (playwright-core, as pinned by the lock file); the browser is Debian's.
browser_tests=tests/browser
if [ ! -d "$browser_tests/node_modules/playwright-core" ] ||
   [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "bootstrap: installing the browser tests' packages (npm ci)" >&2
  (cd "$browser_tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
