#!/usr/bin/env bash
# Drives the real window under Xvfb with xdotool, as a person would: types the paths
# and a header, presses "Create HTML", closes the message with Enter, then starts the
# program again and checks that the header and footer came back exactly.
# Exits 77 (skipped), with the reason, where a tool it needs is missing.
# Usage: drive_window.sh VESKADEL
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
window_workspace "$1"
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/nav.txt"

# The window's client area starts at 225,123 (no window manager draws a frame here).
ox=225 oy=123
start() {
    (cd "$work" && ./veskadel) &
    app=$!
    xdotool search --sync --name '^Tarvanel$' > /dev/null
    sleep 1
}
run_to() {
    click 370 26 && xdotool type --delay 20 "$work/nav.txt"
    click 370 58 && xdotool type --delay 20 "$work/$1"
    click 516 324 # Create HTML
    sleep 1
    xdotool key Return # closes "HTML created!"
    sleep 0.5
}

start
click 400 120
xdotool key ctrl+a Delete
xdotool type --delay 20 "<HTML><HEAD><TITLE>Typed by hand</TITLE></HEAD>"
xdotool key Return
xdotool type --delay 20 "<BODY BGCOLOR=white>"
run_to first.htm
kill "$app"; wait "$app" 2> /dev/null || true

start
run_to second.htm
kill "$app"; wait "$app" 2> /dev/null || true

test -f "$work/first.htm" || { echo "FAIL: the first page was not written"; exit 1; }
test -f "$work/veskadel.ini" || { echo "FAIL: the settings were not written"; exit 1; }
head -n 2 "$work/first.htm" | tr -d '\r'
if ! cmp -s "$work/first.htm" "$work/second.htm"; then
    echo "FAIL: the page after the restart differs"; diff "$work/first.htm" "$work/second.htm" || true
    exit 1
fi
grep -q "^<BODY BGCOLOR=white>"$'\r'"$" "$work/first.htm" || { echo "FAIL: typed header missing"; exit 1; }
echo "PASS: typed header written, saved, and restored exactly after a restart"
