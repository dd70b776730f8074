#!/usr/bin/env bash
# Takes screenshots of the window under Xvfb: docs/window.png at 1x,
# build/screenshots/window-2x.png with Qt's scaling at 2x,
# build/screenshots/open-dialog.png, the file dialog of the first "Browse...", which
# speaks the platform's German, and docs/window-windows.png, the Windows window under
# Wine, where build/windows/bin/veskadel.exe is built (the windows preset). Needs a
# built veskadel.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$TARVANEL_ROOT
exe="${1:-$root/build/release/bin/veskadel}"
mkdir -p "$root/docs" "$root/build/screenshots"

shoot() { # scale output
    local scale=$1 out=$2 work
    work=$(mktemp -d)
    start_xvfb
    cp "$exe" "$work/veskadel"
    (cd "$work" && QT_SCALE_FACTOR=$scale ./veskadel) &
    local app=$!
    sleep 2
    local id
    id=$(xdotool search --sync --name '^Tarvanel$' | head -n 1)
    import -window "$id" "$out"
    kill "$app" "$XVFB_PID" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
    echo "Wrote $out"
}
# The open-file dialog, opened with a real click on the first "Browse..." button.
dialog() {
    local out=$1 work
    work=$(mktemp -d)
    start_xvfb
    cp "$exe" "$work/veskadel"
    (cd "$work" && LANG=C ./veskadel) &
    local app=$!
    local main
    main=$(xdotool search --sync --name '^Tarvanel$' | head -n 1)
    sleep 1
    xdotool mousemove $((225 + 518)) $((123 + 26)) click 1
    sleep 2
    local id
    id=$(xdotool search --onlyvisible --pid "$app" --name '.' | grep -vx "$main" | head -n 1)
    import -window "$id" "$out"
    kill "$app" "$XVFB_PID" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
    echo "Wrote $out"
}
# The Windows window under Wine, in the prefix of the Windows tests.
shoot_windows() {
    local out=$1 work
    work=$(mktemp -d)
    start_xvfb
    cp "$root/build/windows/bin/veskadel.exe" "$work/veskadel.exe"
    # With Wine's own fonts only, as the Windows tests set the prefix up (tests/windows/wine_session.sh).
    (cd "$work" && env -u QT_QPA_PLATFORM WINEPREFIX="$root/build/windows/wineprefix" \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d" \
        FONTCONFIG_FILE="$root/build/windows/no-fonts.conf" wine ./veskadel.exe) &
    local app=$!
    local id
    id=$(xdotool search --sync --name '^Tarvanel$' | head -n 1)
    sleep 3
    # Taken from the screen: Wine draws a tool window's frame and client area into
    # windows of its own inside the one xdotool finds.
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
    kill "$app" 2> /dev/null || true
    WINEPREFIX="$root/build/windows/wineprefix" wineserver -k 2> /dev/null || true
    kill "$XVFB_PID" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
    echo "Wrote $out"
}
shoot 1 "$root/docs/window.png"
shoot 2 "$root/build/screenshots/window-2x.png"
dialog "$root/build/screenshots/open-dialog.png"
if [ -f "$root/build/windows/bin/veskadel.exe" ]; then
    shoot_windows "$root/docs/window-windows.png"
fi
