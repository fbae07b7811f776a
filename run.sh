#!/usr/bin/env bash
# Builds Tavorin and starts it on a demo office. Installs what is missing on a Debian machine.
#   ./run.sh           on your display (DISPLAY or WAYLAND_DISPLAY must be set)
#   ./run.sh --xvfb    on a virtual display (xvfb-run), e.g. to see that it starts on a server
# Arguments after the options go to the program (e.g. /min). TAVORIN_BUILD_DIR names another
# build folder than build/.
# The demo office is created once in demo/ (ignored by git) and reused; this run alone finds it
# through a machine-wide setting in demo/xdg, so your own configuration keeps its DBPath.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

xvfb=0
if [ "${1:-}" = "--xvfb" ]; then
    xvfb=1
    shift
fi

if [ "$xvfb" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY is not set). Run it in a desktop session, or use" >&2
    echo "        ./run.sh --xvfb to start it on a virtual display." >&2
    exit 1
fi

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=${TAVORIN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target tavorin tavorin-db

demo="$root/demo"
mkdir -p "$demo"
if [ ! -f "$demo/Tavdata.mdb" ]; then
    "$build/tools/tavorin-db/tavorin-db" create "$demo/Tavdata.mdb" --demo >"$demo/accounts.txt"
fi

# DBPath in double quotes, with backslashes and quotes escaped, as the configuration files need it.
folder="$demo/"
folder=${folder//\\/\\\\}
folder=${folder//\"/\\\"}
mkdir -p "$demo/xdg/Orlandis"
printf '[General]\nDBPath="%s"\n' "$folder" >"$demo/xdg/Orlandis/Tavorin.conf"
export XDG_CONFIG_DIRS="$demo/xdg${XDG_CONFIG_DIRS:+:$XDG_CONFIG_DIRS}"

echo
cat "$demo/accounts.txt"
echo

if [ "$xvfb" = 1 ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/app/tavorin" "$@"
fi
exec "$build/app/tavorin" "$@"
