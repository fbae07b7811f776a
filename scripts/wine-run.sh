#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: CTest's emulator for the Windows tests.
# The prefix is WINEPREFIX (test.sh --windows makes a fresh one in the build folder).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix made by test.sh --windows}"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine keeps the QT_ variables of the Linux side away from Windows programs (so that a desktop's
# settings do not reach them); it hands on WINEQT_... as QT_... instead.
while IFS='=' read -r name value; do
    case "$name" in QT_*) export "WINE$name=$value" ;; esac
done < <(env)
# Without a console window Qt writes its messages and the Qt Test results to the debugger only.
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"
