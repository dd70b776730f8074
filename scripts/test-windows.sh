#!/usr/bin/env bash
# Cross-builds the conversion library, veskadel-cli, the window veskadel and their tests
# for 64-bit Windows with MinGW-w64 into build/windows/ (the programs are in
# build/windows/bin/), runs the tests under Wine with a private prefix that has Wine's
# own fonts and none of the host's, and a wineserver kept running, checks that the
# Windows converter writes the same bytes as the Linux one, drives the Windows window
# under Xvfb as a person would, and makes and tries the installer and the zip.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages cmake make g++ g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest python3 \
    "${BUILD_PACKAGES[@]}" xvfb xauth xdotool xclip wixl python3-pefile imagemagick
cd "$TARVANEL_ROOT"
jobs=$(nproc)

# The window needs Qt for MinGW, built once from Debian's source into a cache; where that
# source cannot be fetched, the window's Windows tests are skipped and the converter's
# still run.
window=ON
qt=()
status=0
qt_prefix=$(bash scripts/build-qt-windows.sh | tail -n 1) || status=$?
if [ "$status" -eq 3 ]; then
    echo "SKIP: the window's Windows tests: Qt's source cannot be fetched here"
    window=OFF
elif [ "$status" -ne 0 ]; then
    exit "$status"
else
    qt=(-DCMAKE_PREFIX_PATH="$qt_prefix" -DQT_HOST_PATH=/usr
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
fi
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI="$window" -DTARVANEL_BUILD_TESTS=ON \
    -DTARVANEL_WERROR=ON "${qt[@]}"
cmake --build build/windows -j "$jobs"

# A prefix of the project's own; no Mono or Gecko is wanted, nor entries in the host's
# menus, and one wineserver serves every test program instead of starting anew for
# each. Wine's desktop gets a display of its own from the start, for the window's
# programs. Fontconfig shows Wine none of the host's fonts, as Windows has none of
# them: the prefix's Fonts folder holds Wine's own, and the desktop folders that Wine's
# programs see are the build's.
windows_build="$TARVANEL_ROOT/build/windows"
export WINEPREFIX="$windows_build/wineprefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d" \
    FONTCONFIG_FILE="$windows_build/no-fonts.conf" \
    XDG_DATA_HOME="$windows_build/desktop/data" XDG_CONFIG_HOME="$windows_build/desktop/config"
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig/>\n' > "$FONTCONFIG_FILE"
mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
wineserver -k 2> /dev/null || true # one left running for this prefix has no display
start_xvfb
wineserver -p
trap 'wineserver -k 2> /dev/null || true; kill "$XVFB_PID" 2> /dev/null || true' EXIT
wine cmd /c exit > /dev/null 2>&1 || true # fills the prefix
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# A test is run once more where its first run fails: once, in a new prefix, a test
# program under Wine ended within 0.02 s with no output, and did not again.
ctest --test-dir build/windows --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2
# Nothing of the tests' fault seam in the programs.
sh tests/no_fault_seam.sh x86_64-w64-mingw32-nm build/windows/bin/veskadel-cli.exe \
    $([ "$window" = ON ] && echo build/windows/bin/veskadel.exe)

# The same pages as the Linux build, for the example and for 1 MB of random data.
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI="$window" > /dev/null
targets=(veskadel-cli)
[ "$window" = OFF ] || targets+=(veskadel)
cmake --build build/host -j "$jobs" --target "${targets[@]}" > /dev/null
work=$(mktemp -d)
trap 'wineserver -k 2> /dev/null || true; kill "$XVFB_PID" 2> /dev/null || true; rm -rf "$work"' EXIT
python3 -c '
import random, sys
random.seed(20261216)
alphabet = b"<ITEM MENU SHOW /> |,=*\r\n abc\xe4\x80"
sys.stdout.buffer.write(bytes(random.choice(alphabet) for _ in range(1 << 20)))' > "$work/random.txt"
cp examples/navigation.txt "$work/navigation.txt"
for data in navigation.txt random.txt; do
    for target in "" "--target=main"; do
        build/host/bin/veskadel-cli --no-settings $target "$work/$data" "$work/linux.htm"
        (cd "$work" && wine "$TARVANEL_ROOT/build/windows/bin/veskadel-cli.exe" --no-settings $target \
            "$data" windows.htm)
        cmp "$work/linux.htm" "$work/windows.htm"
        # Standard input to standard output, and again over the page written before.
        wine "$TARVANEL_ROOT/build/windows/bin/veskadel-cli.exe" --no-settings $target - - \
            < "$work/$data" > "$work/piped.htm"
        cmp "$work/linux.htm" "$work/piped.htm"
        (cd "$work" && wine "$TARVANEL_ROOT/build/windows/bin/veskadel-cli.exe" --no-settings $target \
            "$data" windows.htm)
        cmp "$work/linux.htm" "$work/windows.htm"
    done
done
echo "veskadel-cli.exe writes the same bytes as the Linux build"

# A reader that goes away early ends the run quietly, as on Linux.
{
    code=0
    wine build/windows/bin/veskadel-cli.exe --no-settings "$work/random.txt" - 2> "$work/err.txt" ||
        code=$?
    echo "$code" > "$work/status"
} | head -c 100 > /dev/null
status=$(cat "$work/status")
[ "$status" -eq 141 ] && [ ! -s "$work/err.txt" ] ||
    { echo "a closed output pipe gave exit $status and: $(cat "$work/err.txt")" >&2; exit 1; }
echo "a closed output pipe ends the run quietly"

# Ctrl-C as Wine delivers it (SIGINT to the program's process, which its console handler
# thread then sees), Wine's SIGTERM, and SIGKILL of the process during a run fed from a
# named pipe: the old page stays byte for byte, and no temporary file is left.
python3 -c '
import sys
sys.stdout.write("".join("<ITEM entry %d,|p%d.html|>\n" % (i, i) for i in range(200000)))' > "$work/chunk.txt"
mkfifo "$work/feed"
for signal in INT TERM KILL; do
    rm -rf "$work/run" && mkdir "$work/run"
    printf 'the old page\r\n' > "$work/run/page.htm"
    cp "$work/run/page.htm" "$work/old.htm"
    (cd "$work/run" && exec wine "$TARVANEL_ROOT/build/windows/bin/veskadel-cli.exe" --no-settings - \
        page.htm < "$work/feed" 2> "$work/err.txt") &
    converter=$!
    exec 3> "$work/feed"
    cat "$work/chunk.txt" "$work/chunk.txt" >&3
    # Ready once its temporary file holds more than a megabyte of page.
    for _ in $(seq 600); do
        size=$(find "$work/run" -name '.page.htm.*' -size +1M | wc -l)
        [ "$size" -gt 0 ] && break
        sleep 0.05
    done
    [ "$size" -gt 0 ] || { echo "SIG$signal: the run wrote no temporary file" >&2; exit 1; }
    kill -s "$signal" "$converter"
    status=0
    wait "$converter" || status=$?
    exec 3>&-
    [ "$status" -ne 0 ] || { echo "SIG$signal: the run reported success" >&2; exit 1; }
    cmp "$work/old.htm" "$work/run/page.htm"
    # A killed process's files are closed by the wineserver, a moment after it ended.
    for _ in $(seq 100); do
        left=$(ls -A "$work/run")
        [ "$left" = page.htm ] && break
        sleep 0.05
    done
    [ "$left" = page.htm ] || { echo "SIG$signal left: $left" >&2; exit 1; }
    echo "SIG$signal during a run (exit $status): the old page stays, nothing is left"
done

# The window itself, driven as a person would, against the Linux window; then the
# installer and the zip as a Windows user gets them.
if [ "$window" = ON ]; then
    bash scripts/drive-window-windows.sh build/windows/bin/veskadel.exe build/host/bin/veskadel
    bash scripts/test-windows-package.sh build/windows
fi
