#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and tests it as an administrator would
# use it: its control data, lintian, the files in a throw-away root, the tool and the program
# started from the installed paths; as root in CI also a real `apt-get install` and purge.
#   scripts/test-deb.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: scripts/test-deb.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^#define TAVORIN_VERSION "\(.*\)"$/\1/p' "$build/generated/tavorin_version.h")
deb="$build/packages/tavorin_${version}_amd64.deb"
fail() { echo "test-deb: $*" >&2; exit 1; }

rm -f "$build"/packages/tavorin_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack could not build the package"
[ -f "$deb" ] || fail "no $deb"

info=$(dpkg-deb --info "$deb")
for field in "Package: tavorin" "Version: $version" "Architecture: amd64"; do
    grep -q "^ $field\$" <<<"$info" || fail "control lacks '$field'"
done
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-crosextra-carlito; do
    grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles)" = "/etc/xdg/Orlandis/Tavorin.conf" ] ||
    fail "the machine-wide settings file is not a configuration file"

if command -v lintian >/dev/null; then
    # Errors fail the test; a package outside Debian's archive has warnings by nature.
    lintian --fail-on error "$deb" || fail "lintian reports errors"
else
    echo "test-deb: lintian missing, its check skipped" >&2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg -x "$deb" "$tmp/root"
for f in usr/bin/tavorin usr/bin/tavorin-db usr/share/applications/tavorin.desktop \
         usr/share/icons/hicolor/scalable/apps/tavorin.svg usr/share/man/man1/tavorin.1.gz usr/share/man/man1/tavorin-db.1.gz \
         usr/share/doc/tavorin/copyright etc/xdg/Orlandis/Tavorin.conf; do
    [ -e "$tmp/root/$f" ] || fail "the package lacks /$f"
done
grep -qx 'DBPath=' "$tmp/root/etc/xdg/Orlandis/Tavorin.conf" || fail "DBPath is not empty"
command -v desktop-file-validate >/dev/null &&
    { desktop-file-validate "$tmp/root/usr/share/applications/tavorin.desktop" || fail "desktop entry"; }

# The installed program and tool, started from where the package put them.
run_installed() {
    local prefix=$1
    [ "$("$prefix/usr/bin/tavorin-db" --version)" = "tavorin-db $version" ] ||
        fail "$prefix/usr/bin/tavorin-db --version"
    "$prefix/usr/bin/tavorin-db" create "$tmp/office/Tavdata.mdb" --demo >/dev/null ||
        fail "the installed tool cannot create an office"
    "$prefix/usr/bin/tavorin-db" check "$tmp/office/Tavdata.mdb" >/dev/null || fail "check"
    mkdir -p "$tmp/xdg/Orlandis"
    printf '[General]\nDBPath="%s/office/"\n' "$tmp" >"$tmp/xdg/Orlandis/Tavorin.conf"
    # Headless, the program waits at its sign-in; alive after five seconds means it started.
    local rc=0
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CONFIG_DIRS="$tmp/xdg" \
        QT_QPA_PLATFORM=offscreen timeout 5 "$prefix/usr/bin/tavorin" >"$tmp/program.log" 2>&1 || rc=$?
    [ "$rc" = 124 ] || { cat "$tmp/program.log" >&2; fail "the installed program ended with $rc"; }
    rm -rf "$tmp/office" "$tmp/xdg" "$tmp/home"
}
mkdir -p "$tmp/office"
run_installed "$tmp/root"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq "$deb" >/dev/null || fail "apt-get install $deb"
    mkdir -p "$tmp/office"
    run_installed ""
    [ -f /etc/xdg/Orlandis/Tavorin.conf ] || fail "no /etc/xdg/Orlandis/Tavorin.conf after install"
    apt-get purge -y -qq tavorin >/dev/null || fail "apt-get purge tavorin"
    [ ! -e /usr/bin/tavorin ] && [ ! -e /etc/xdg/Orlandis/Tavorin.conf ] || fail "purge left files"
fi
echo "test-deb: $deb tested"
