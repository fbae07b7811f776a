#!/usr/bin/env bash
# Builds Tavorin and starts it on a demo office. Installs what is missing on a Debian machine.
#   ./run.sh           on your display (DISPLAY or WAYLAND_DISPLAY must be set)
#   ./run.sh --xvfb    on a virtual display (Xvfb with openbox), e.g. to see that it starts on a
#                      server; it tells the display and how to stop it
#   ./run.sh --xvfb --screenshot FILE
#                      the same, saves a picture of the virtual screen to FILE (PNG) after a few
#                      seconds (TAVORIN_SCREENSHOT_DELAY, default 5) and ends the program
# Arguments after the options go to the program (e.g. /min). TAVORIN_BUILD_DIR names another
# build folder than build/.
# The demo office is created once in demo/ (ignored by git) and reused; this run alone finds it
# through a machine-wide setting in demo/xdg, so your own configuration keeps its DBPath.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

xvfb=0
screenshot=
while [ $# -gt 0 ]; do
    case "$1" in
        --xvfb) xvfb=1; shift ;;
        --screenshot)
            [ $# -ge 2 ] || { echo "run.sh: --screenshot needs a file name" >&2; exit 2; }
            screenshot=$2; xvfb=1; shift 2 ;;
        *) break ;;
    esac
done
if [ -n "$screenshot" ]; then
    command -v import >/dev/null ||
        { echo "run.sh: --screenshot needs ImageMagick's 'import' (apt-get install imagemagick)" >&2; exit 1; }
    case "$screenshot" in /*) ;; *) screenshot="$root/$screenshot" ;; esac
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
    # A display of its own (TAVORIN_XVFB_DISPLAY=N picks :N), with openbox for the frames.
    run_dir=$(mktemp -d)
    pids=()
    stop() {
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
        rm -rf "$run_dir"
    }
    trap stop EXIT
    trap 'exit 130' INT TERM
    if [ -n "${TAVORIN_XVFB_DISPLAY:-}" ]; then
        Xvfb ":${TAVORIN_XVFB_DISPLAY#:}" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
            3>"$run_dir/display" >/dev/null 2>&1 &
    else
        Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run_dir/display" >/dev/null 2>&1 &
    fi
    pids+=($!)
    for _ in $(seq 100); do [ -s "$run_dir/display" ] && break; sleep 0.05; done
    [ -s "$run_dir/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$run_dir/display")"
    if command -v openbox >/dev/null; then
        HOME="$run_dir" openbox --sm-disable >/dev/null 2>&1 &
        pids+=($!)
        sleep 0.5
    fi
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$run_dir"
    "$build/app/tavorin" "$@" &
    program=$!
    pids+=("$program")
    echo "run.sh: Tavorin runs on the virtual display $DISPLAY (Xvfb), not on your screen."
    if [ -n "$screenshot" ]; then
        sleep "${TAVORIN_SCREENSHOT_DELAY:-5}"
        import -display "$DISPLAY" -window root "$screenshot"
        echo "run.sh: screenshot saved to $screenshot; the program is ended."
        exit 0
    fi
    echo "run.sh: stop it with Ctrl+C here, or: kill $program"
    echo "run.sh: a picture of the screen: DISPLAY=$DISPLAY import -window root shot.png"
    wait "$program"
    exit $?
fi
exec "$build/app/tavorin" "$@"
