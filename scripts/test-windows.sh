#!/usr/bin/env bash
# Cross-builds the conversion library, veskadel-cli and their tests for 64-bit Windows
# with MinGW-w64 into build/windows/ (the converter is build/windows/bin/veskadel-cli.exe),
# runs the tests under Wine with a private prefix and a wineserver kept running, and
# checks that the Windows converter writes the same bytes as the Linux one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages cmake make g++ g++-mingw-w64-x86-64-posix wine wine64 googletest python3
cd "$TARVANEL_ROOT"
jobs=$(nproc)

cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI=OFF -DTARVANEL_BUILD_TESTS=ON -DTARVANEL_WERROR=ON
cmake --build build/windows -j "$jobs"

# A prefix of the project's own; no Mono or Gecko is wanted, and one wineserver serves
# every test program instead of starting anew for each.
export WINEPREFIX="$TARVANEL_ROOT/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2> /dev/null || true' EXIT
wine cmd /c exit > /dev/null 2>&1 || true # fills the prefix
ctest --test-dir build/windows --output-on-failure -j "$jobs" --timeout 300

# The same pages as the Linux build, for the example and for 1 MB of random data.
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI=OFF > /dev/null
cmake --build build/host -j "$jobs" --target veskadel-cli > /dev/null
work=$(mktemp -d)
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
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
