#!/usr/bin/env bash
# Builds the Release benchmarks and prints, in one run, every figure of the performance table
# beside the installed peers (mdb-export, mdb-json, mdb-reader) with the goals. A few minutes once
# the benchmark files exist; building them the first time takes a minute or two more.
#
#   bench/run-all.sh
#
#   TAVORIN_BENCH_DIR  folder of the cached benchmark files (default /tmp/tavorin-bench); give
#                      each person benchmarking on one machine a folder of their own
#   BUILD_DIR          Release build folder (default build-bench)
#   JOBS               parallel compile jobs (default 4)
#   RUNS               runs of each whole process, of which the median counts (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
jobs=${JOBS:-4}
runs=${RUNS:-5}
export TAVORIN_BENCH_DIR=${TAVORIN_BENCH_DIR:-/tmp/tavorin-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$TAVORIN_BENCH_DIR"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target tavorin-db jet_write_bench jet_peer_bench board_bench \
    >/dev/null
# mdb-reader is a peer only when its package is there.
( cd tests/oracle && [ -d node_modules/mdb-reader ] ||
    npm ci --no-audit --no-fund --loglevel=error >/dev/null ) ||
    echo "run-all: mdb-reader could not be installed; it is left out" >&2

summary="$TAVORIN_BENCH_DIR/summary-$$.txt"
log="$TAVORIN_BENCH_DIR/run-all.log"
: >"$summary"
: >"$log"
export TAVORIN_BENCH_SUMMARY="$summary"
bench="$build/bench"

echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg); details in $log"
big=$("$bench/jet_write_bench" --big_file_path)
"$bench/board_bench" --board_file_path >>"$log"

"$bench/jet_peer_bench" "$big" --runs="$runs" | tee -a "$log"
"$bench/jet_write_bench" --write_ops=300 \
    --benchmark_filter='^(Insert/100k_rows/(per_txn|batch100)/|BigLookupIndex/ID/100k_rows/)' \
    >>"$log" 2>&1
"$bench/board_bench" \
    --benchmark_filter='^(Build/spread_500_of_2000/real_time|Refresh/spread_500_of_2000/unchanged/|Query/spread_500_of_2000/sign_in_by_userid/)' \
    >>"$log" 2>&1

echo
echo "Figures on $(basename "$big") (100 000 messages) and the board file (2 000 employees):"
echo
bench/table.sh "$summary"
rm -f "$summary"
