#!/usr/bin/env bash
# Runs a command against a PostgreSQL server of its own: a fresh cluster in a temporary folder,
# listening on 127.0.0.1 at a free port, stopped and removed when the command ends (also when it
# fails). The command finds the server in THERMALUI_TEST_STORE (a postgresql:// URI of an empty
# database "thermalui"), and the cluster in THERMALUI_TEST_PGDATA with its programs in
# THERMALUI_TEST_PGBIN (so that a test can stop the server and start it again).
# Usage: scripts/with-postgres.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if [ "${1:-}" = --pg-ctl ]; then
  # with-postgres.sh --pg-ctl DIR PORT [runuser -u postgres --] stop|start
  dir=$2 port=$3; shift 3
  action=${!#}; set -- "${@:1:$#-1}"
  bin=$(cat "$dir/bin")
  case "$action" in
    stop) exec "$@" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop ;;
    start) exec "$@" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
             -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=60" start ;;
  esac
  exit 2
fi
bin=${THERMALUI_PGBIN:-}
if [ -z "$bin" ]; then
  for dir in /usr/lib/postgresql/*/bin; do [ -x "$dir/pg_ctl" ] && bin=$dir; done
fi
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "with-postgres.sh: the PostgreSQL server programs (initdb, pg_ctl) are missing; scripts/bootstrap.sh installs them" >&2
  exit 1
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/thermalui-pg-XXXXXX")
# The server does not run as root: there it runs as the postgres account the package made.
as=()
if [ "$(id -u)" = 0 ]; then
  id postgres >/dev/null 2>&1 || { echo "with-postgres.sh: running as root, and there is no postgres account" >&2; exit 1; }
  chown postgres: "$dir"
  as=(runuser -u postgres --)
fi
pgctl() { "${as[@]}" "$bin/pg_ctl" "$@"; }
stop() {
  pgctl -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
echo "$bin" >"$dir/bin"
trap 'exit 130' INT TERM
"${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U thermalui -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
# A free port on the loopback address: the kernel picks one, the server takes it over.
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  if pgctl -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=60" start >/dev/null; then
    break
  fi
  port=""
done
[ -n "$port" ] || { cat "$dir/server.log" >&2; exit 1; }
"$bin/createdb" -h 127.0.0.1 -p "$port" -U thermalui thermalui
export THERMALUI_TEST_STORE="postgresql://thermalui@127.0.0.1:$port/thermalui"
# A test stops and starts the server with: ${THERMALUI_TEST_PGCTL} stop|start (pg_ctl as the server's account)
export THERMALUI_TEST_PGCTL="$(cd "$(dirname "$0")" && pwd)/with-postgres.sh --pg-ctl $dir $port ${as[*]}"
export THERMALUI_TEST_PGPORT="$port"
"$@"
