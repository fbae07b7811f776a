#!/usr/bin/env bash
# Builds the Windows installer from the cross build and tests it under Wine as an administrator
# would use it on many desks: a silent install with /DBPATH=, the files, the Start-menu entry and
# the registry values (read with Wine's own `reg query`), the installed tool started, then a
# silent uninstall that keeps DBPath and the users' settings, and one with /PURGE that does not.
# Runs inside the Windows leg (scripts/test-windows.sh), which sets up WINEPREFIX and the display.
#   scripts/test-installer.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: scripts/test-installer.sh WINDOWS_BUILD_DIR}" && pwd)
: "${WINEPREFIX:?the Windows leg sets WINEPREFIX}"
fail() { echo "test-installer: $*" >&2; exit 1; }
version=$(sed -n 's/^#define TAVORIN_VERSION "\(.*\)"$/\1/p' "$build/generated/tavorin_version.h")
setup="$build/packages/Tavorin-Setup-$version.exe"

rm -f "$setup"
(cd "$build" && cpack -G NSIS >/dev/null) || fail "cpack could not build the installer"
[ -f "$setup" ] || fail "no $setup"

programs="$WINEPREFIX/drive_c/Program Files/Tavorin"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tavorin/Tavorin.lnk"
settings='HKLM\SOFTWARE\Orlandis\Tavorin'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavorin'
user_settings='HKCU\SOFTWARE\Orlandis\Tavorin'

reg_value() { # KEY NAME: the value's data as `reg query` prints it, or nothing
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
install_silently() {
    wine "$setup" /S "/DBPATH=\\\\server\\buero\\tavorin" || fail "the silent install failed"
    wineserver -w
}
uninstall_silently() {
    # The uninstaller copies itself away and returns at once: wait for Wine to be idle.
    wine "$programs/Uninstall.exe" /S "$@" || fail "the silent uninstall failed"
    wineserver -w
}

install_silently
for f in tavorin.exe tavorin-db.exe Uninstall.exe translations/qtbase_de.qm; do
    [ -f "$programs/$f" ] || fail "not installed: Program Files/Tavorin/$f"
done
[ -f "$menu" ] || fail "no Start-menu entry"
[ "$(reg_value "$settings" DBPath)" = '\\server\buero\tavorin\' ] ||
    fail "DBPath is '$(reg_value "$settings" DBPath)'"
[ "$(reg_value "$uninstall" DisplayVersion)" = "$version" ] || fail "not under Add/Remove Programs"
[ -n "$(reg_value "$uninstall" UninstallString)" ] || fail "no UninstallString"
out=$(wine "$programs/tavorin-db.exe" --version | tr -d '\r')
[ "$out" = "tavorin-db $version" ] || fail "installed tavorin-db.exe --version printed '$out'"

# A user's own settings, as the program writes them.
wine reg add "$user_settings" /v Top /t REG_DWORD /d 40 /f >/dev/null 2>&1
uninstall_silently
[ ! -e "$programs" ] || fail "the uninstall left $(ls "$programs")"
[ ! -e "$menu" ] || fail "the uninstall left the Start-menu entry"
[ -z "$(reg_value "$uninstall" DisplayName)" ] || fail "still under Add/Remove Programs"
[ "$(reg_value "$settings" DBPath)" = '\\server\buero\tavorin\' ] || fail "the uninstall lost DBPath"
[ -n "$(reg_value "$user_settings" Top)" ] || fail "the uninstall lost the user's settings"

# Asked to, the uninstaller also removes this computer's DBPath and the user's settings.
install_silently
uninstall_silently /PURGE
[ -z "$(reg_value "$settings" DBPath)" ] || fail "/PURGE kept DBPath"
[ -z "$(reg_value "$user_settings" Top)" ] || fail "/PURGE kept the user's settings"
[ ! -e "$programs" ] || fail "the second uninstall left files"
echo "test-installer: $setup tested"
