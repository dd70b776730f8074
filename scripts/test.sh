#!/usr/bin/env bash
# Builds and runs every test. It prepares the machine (the Debian packages, the browser
# tests' npm packages and Qt for MinGW, built once into the cache), then runs each
# preset of CMakePresets.json through CTest: dev (the unit tests, the window and the
# judges), sanitize (the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer),
# fuzz (bounded fuzzing runs) and windows (the Windows build under Wine). Every test is
# a CTest test; this script holds none of its own.
# With --packages-only it installs the Debian packages and the locales and stops.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# Every Debian package of the run, at once, before anything is built.
ensure_packages "${TEST_COMMAND_PACKAGES[@]}"
ensure_locales
[ "${1:-}" != --packages-only ] || exit 0
export TARVANEL_PACKAGES_READY=1
cd "$TARVANEL_ROOT"

# puppeteer-core drives Debian's Chromium and never downloads a browser.
(cd tests/browser && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error > /dev/null)

# Qt for MinGW, for the Windows window; where its source cannot be fetched, the Windows
# build has no window and says so in a skipped test.
windows=()
status=0
TARVANEL_QT_WINDOWS=$(bash scripts/build-qt-windows.sh | tail -n 1) || status=$?
if [ "$status" -eq 3 ]; then
    TARVANEL_QT_WINDOWS=
    windows=(-DTARVANEL_BUILD_UI=OFF)
elif [ "$status" -ne 0 ]; then
    exit "$status"
fi
export TARVANEL_QT_WINDOWS

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
failed=()
for preset in dev sanitize fuzz windows; do
    options=()
    [ "$preset" != windows ] || options=("${windows[@]}")
    # A build folder of another generator (an older checkout's) is configured anew.
    cache=build/$preset/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
        options+=(--fresh)
    fi
    echo "== $preset"
    if ! { cmake --preset "$preset" "${options[@]}" > /dev/null && cmake --build --preset "$preset" &&
        ctest --preset "$preset"; }; then
        failed+=("$preset")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}"
    exit 1
fi
echo "every preset passed: dev, sanitize, fuzz, windows"
