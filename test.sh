#!/usr/bin/env bash
# Builds Tavorin and runs every test. Installs what is missing on a Debian machine first.
#   ./test.sh             release build, all tests
#   ./test.sh --sanitize  in addition, the tests once more under ASan and UBSan (CI does this)
#   ./test.sh --format    checks every C++ file against .clang-format, not only the folders
#                         listed in scripts/format-checked.txt
#   ./test.sh --windows   in addition, the Windows build (MinGW-w64) and its tests under Wine
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

sanitize=0
format=listed
windows=0
[ "${CI:-}" = "true" ] && sanitize=1
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=1 ;;
        --no-sanitize) sanitize=0 ;;
        --format) format=all ;;
        --windows) windows=1 ;;
        *) echo "usage: $0 [--sanitize|--no-sanitize] [--format] [--windows]" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The format first: it takes a second and needs no build.
if [ "$format" = all ]; then bash scripts/check-format.sh; else bash scripts/check-format.sh --listed; fi

( cd tests/oracle && if [ ! -d node_modules/mdb-reader ]; then npm ci --no-audit --no-fund --loglevel=error; fi )

# The tests build with -O1 and line tables only: 29 % less compile time than -O2 -g on this
# code (measured: 1 005 s against 1 414 s of CPU for the whole tree), and a backtrace still
# names files and lines. Speed is measured in bench/ on a Release build, never here.
build() {
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

export QT_QPA_PLATFORM=offscreen
build build
ctest --test-dir build --output-on-failure -j "$jobs"
bash scripts/test-deb.sh build

if [ "$sanitize" = 1 ]; then
    # The engine, the statements, the data module and the tool under the sanitizers. The windows
    # are left out: they hold no parsing or page arithmetic, and building them twice would
    # double the run on a small machine.
    build build-asan -DTAVORIN_SANITIZE=ON -DTAVORIN_BUILD_BENCH=OFF -DTAVORIN_BUILD_GUI=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
if [ "$windows" = 1 ]; then
    bash scripts/test-windows.sh
fi
echo "test.sh: all tests passed"
