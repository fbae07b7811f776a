#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
#   scripts/install-deps.sh            the Linux build and its tests
#   scripts/install-deps.sh --windows  in addition the Windows cross build and Wine
set -euo pipefail
# openbox and x11-utils (xprop) run the tests that need a real window manager; Qt's German texts
# and Carlito, the stand-in for Tahoma, are what the program shows; libxcb1-dev writes the window
# manager hints of dialogs without a close box; file (CPack's dependency list) and lintian make
# and check the Debian package; postgresql-15 is the private server of the PostgreSQL tests
# (scripts/pg-test-server.sh; the cluster that its installation starts on port 5432 is left
# alone) and libpq-dev the client library they reach it with.
packages=(build-essential cmake pkg-config qt6-base-dev libgtest-dev libgmock-dev
          libbenchmark-dev mdbtools xvfb xauth clang-format openbox x11-utils
          qt6-translations-l10n fonts-crosextra-carlito libxcb1-dev file lintian
          postgresql-15 libpq-dev)
if [ "${1:-}" = "--windows" ]; then
    # MinGW with the posix thread model (std::thread, std::mutex); GoogleTest's sources to build
    # for it; Wine with its fonts (Tahoma among them); openbox as the window manager on Xvfb;
    # Qt's German texts beside the program; dpkg-dev and xz-utils to build Qt from its source
    # when no ready build is at hand; NSIS for the installer.
    packages+=(g++-mingw-w64-x86-64-posix ninja-build googletest wine wine64 fonts-wine openbox
               qt6-base-dev-tools qt6-translations-l10n dpkg-dev xz-utils nsis)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (some builds bring npm along): the commands count.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: run as root or install: ${missing[*]}" >&2; exit 1; }
    SUDO=sudo
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
