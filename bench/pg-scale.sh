#!/usr/bin/env bash
# The scale benchmark: an office of 5 000 employees and 200 programs refreshing their boards, on
# a private PostgreSQL server (started here with scripts/pg-test-server.sh, stopped at the end)
# and on one Jet file. Builds pg_scale_bench in the Release folder first. Arguments go to the
# benchmark (--clients=N --rounds=N --changes=N --every=N --employees=N --watched=N).
#
#   bench/pg-scale.sh [benchmark arguments]
#
#   BUILD_DIR  Release build folder (default build-bench)
#   JOBS       parallel compile jobs (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
jobs=${JOBS:-4}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target pg_scale_bench >/dev/null

work=$(mktemp -d /tmp/tavorin-pg-scale.XXXXXX)
chmod o+x "$work"
server=$work/server
stop() { scripts/pg-test-server.sh stop "$server" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap stop EXIT
scripts/pg-test-server.sh start "$server" >/dev/null
base=$(cat "$server/uri")
psql -X -q -d "$base" -c 'CREATE DATABASE scale' >/dev/null
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg); server on port $(cat "$server/port")"
"$build/bench/pg_scale_bench" --uri="${base%/postgres}/scale" --folder="$work/file" "$@"
