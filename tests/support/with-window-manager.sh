#!/usr/bin/env bash
# Runs a test program on a display of its own with a real window manager: Xvfb with openbox.
# The window manager adds frames, places windows and minimizes them, which the headless
# platform does not.
#   with-window-manager.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "with-window-manager: $tool is missing" >&2; exit 1; }
done

run_dir=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$run_dir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections;
# TAVORIN_TEST_DISPLAY=N asks for display :N instead (on a machine whose displays are handed out).
if [ -n "${TAVORIN_TEST_DISPLAY:-}" ]; then
    Xvfb ":${TAVORIN_TEST_DISPLAY#:}" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
        3>"$run_dir/display" >/dev/null 2>&1 &
else
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run_dir/display" >/dev/null 2>&1 &
fi
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$run_dir/display" ] && break
    sleep 0.05
done
[ -s "$run_dir/display" ] || { echo "with-window-manager: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$run_dir/display")"

# openbox owns the window manager selection once it manages the screen.
HOME="$run_dir" openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { echo "with-window-manager: openbox did not start" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$run_dir"
"$@"
