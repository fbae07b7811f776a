#!/usr/bin/env bash
# The Windows leg of test.sh: cross-builds the program, the tool and the tests for 64-bit Windows
# with MinGW-w64, statically linked, and runs the tests under Wine on a virtual display. Exits
# non-zero on any failure. Called by ./test.sh --windows after the Linux build (build/), whose
# Linux half of the Windows-and-Linux test it uses.
#
# Everything lives in build-win/: qt-win/ (Qt for Windows), build/ (the cross build), wineprefix/
# (made fresh on every run). Qt comes from the ready cache ../shared/toolchains/qt-6.4.2-mingw-static
# .tar.xz when it is there, else it is built from Debian's own qt6-base source (half an hour on two
# cores). TAVORIN_QT_CACHE names another cache file; TAVORIN_QT_CACHE=none forces the source build.
# TAVORIN_JOBS caps the parallel jobs (default: all cores); TAVORIN_TEST_DISPLAY=N puts the
# tests on display :N (default: the first free one from :90).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${TAVORIN_WINDOWS_OUT:-$root/build-win}
mkdir -p "$out"
jobs=${TAVORIN_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$(date +%s)

# The Windows-relevant tests: the engine's file and lock layer, the data module, the writes (with
# the Windows tool), the platform parts, the program's windows and start-up, the desktop parts of
# Windows, and two programs on one file. The rules and the dialogs' drawing are the same code on
# both systems and stay on the Linux leg, which keeps this leg short.
windows_tests=(jet_tests db_tests write_tests platform_tests windows_desktop_tests
               app_rules_tests app_window_tests app_window_behaviour_tests
               messages_two_programs_tests settings_personal_settings_dialog_tests)

bash scripts/install-deps.sh --windows

# ------------------------------------------------------------------ Qt for Windows
qt=$out/qt-win
qt_version=6.4.2
cache=${TAVORIN_QT_CACHE:-$root/../shared/toolchains/qt-$qt_version-mingw-static.tar.xz}

build_qt_from_source() {
    # Debian's source package of the Linux Qt: the same version, so that the host tools in /usr
    # (moc, rcc, uic from qt6-base-dev) fit the Windows libraries.
    local src=$out/qt-source
    rm -rf "$src" "$out/qt-build" "$qt.partial"
    mkdir -p "$src" "$out/qt-build"
    local sources=$out/qt-source/apt
    mkdir -p "$sources"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' \
        >"$sources/bookworm-src.sources"
    # A private source list, so that the machine's own apt configuration stays as it is.
    local apt_opts=(-o Dir::Etc::SourceParts="$sources" -o Dir::Etc::SourceList=/dev/null
                    -o Dir::State::Lists="$sources/lists")
    mkdir -p "$sources/lists/partial"
    apt-get "${apt_opts[@]}" update -qq
    (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "qt6-base=$qt_version+dfsg-10" ||
                  apt-get "${apt_opts[@]}" source --download-only qt6-base)
    tar xf "$src"/qt6-base_"$qt_version"+dfsg.orig.tar.xz -C "$src"
    # The toolchain file, not -device-option CROSS_COMPILE (which Qt 6's configure ignores: its
    # host bootstrap would then be built with the Windows mkspec). Without tablet events, since
    # the "+dfsg" tarball drops wintab.h; Direct2D stays on, or the platform plugin misses the
    # DirectWrite font database at link time.
    (cd "$out/qt-build" &&
        "$src/qtbase-everywhere-src-$qt_version/configure" -xplatform win32-g++ -qt-host-path /usr \
            -prefix "$qt.partial" -release -static -nomake tests -nomake examples \
            -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-printsupport \
            -no-feature-vulkan -no-feature-tabletevent \
            -- -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
               -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$out/qt-configure.log" 2>&1 ||
        { tail -40 "$out/qt-configure.log" >&2; exit 1; })
    cmake --build "$out/qt-build" --parallel "$jobs"
    cmake --install "$out/qt-build" >/dev/null
    mv "$qt.partial" "$qt"
    rm -rf "$out/qt-build" "$src"
}

if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    if [ "$cache" != none ] && [ -f "$cache" ]; then
        echo "test-windows: Qt for Windows from $cache"
        rm -rf "$qt"
        tar xf "$cache" -C "$out"
    else
        echo "test-windows: no Qt cache; building Qt $qt_version for Windows from Debian's source"
        build_qt_from_source
    fi
fi

# ------------------------------------------------------------------ the cross build
# The benchmarks and the oracle tests stay out: speed is measured on Linux, and mdbtools and node
# are Linux programs (the Windows build's files meet them in cross_system_tests below).
cmake -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr \
    -DTAVORIN_BUILD_BENCH=OFF \
    -DTAVORIN_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# The program, the tool, the Windows writer of the test below and the test programs.
cmake --build "$out/build" -j "$jobs" --target tavorin tavorin-db office_writer "${windows_tests[@]}"
built=$(date +%s)
echo "test-windows: cross build done in $(( built - started )) s"

# ------------------------------------------------------------------ Wine
export WINEPREFIX=$out/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: Wine would offer to download them, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A virtual display with a real window manager: the windows platform, the system commands, the
# move and resize messages and the tray are Wine's own, as a Windows desktop would send them.
display=${TAVORIN_TEST_DISPLAY:+:${TAVORIN_TEST_DISPLAY#:}}
[ -z "$display" ] && for n in $(seq 90 120); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "test-windows: no free X display" >&2; exit 1; }
xvfb_pid=
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
fi
cleanup() {
    [ -n "${openbox_pid:-}" ] && kill "$openbox_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
openbox_pid=$!

# The prefix starts its desktop process with the display it is given: the display comes first.
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
# The server stays for the whole leg, and with it the prefix's own services (started here with
# their output thrown away): otherwise the first test to start them would lend them its output
# pipes, and ctest would wait for those until the server ends.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1 </dev/null
# A crash ends the program with a report on stderr instead of a dialog nobody clicks away.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null

# ------------------------------------------------------------------ the tests
unset QT_QPA_PLATFORM
selected=$(IFS='|'; echo "^(${windows_tests[*]})\$")
ctest --test-dir "$out/build" --output-on-failure -j "$jobs" --timeout 600 -R "$selected"

# Windows and Linux copies on one file: the Linux half from build/, the Windows writer from here.
TAVORIN_WINDOWS_OFFICE_WRITER=$out/build/tests/windows/office_writer.exe \
    "$root/build/tests/windows/cross_system_tests"

# The installer, installed and removed in the prefix as an administrator would (the install
# step takes only the programs, so the tests left out above are not built for it). It waits for
# Wine to fall idle (wineserver -w), which a persistent server never does: the server is ended
# first and comes back, not persistent, with the installer's first command.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
bash scripts/test-installer.sh "$out/build"

echo "test-windows: Windows leg passed in $(( $(date +%s) - started )) s (tests $(( $(date +%s) - built )) s)"
