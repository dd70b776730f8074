#!/bin/sh
# The real window on X11 carries the window class that its desktop entry names
# (StartupWMClass), so that docks show it under the entry's icon and not as a second,
# unknown program. Exits 77 (skipped) where Xvfb, xprop or xdotool is missing.
# Usage: window_class_test.sh VESKADEL DESKTOP_ENTRY
set -eu
exe=$1
entry=$2
for tool in Xvfb xprop xdotool; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
work=$(mktemp -d)
app=
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3> "$work/display" 2> /dev/null &
xvfb=$!
trap 'kill $app $xvfb 2> /dev/null || true; rm -rf "$work"' EXIT
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "Xvfb did not start"; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY
# A copy of its own keeps its veskadel.ini beside it.
cp "$exe" "$work/veskadel"
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE ./veskadel) &
app=$!
id=$(timeout 20 xdotool search --sync --name '^Tarvanel$' | head -n 1) || true
[ -n "$id" ] || { echo "the window did not come up"; exit 1; }
class=$(xprop -id "$id" WM_CLASS)
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "$class; the desktop entry's StartupWMClass: $wanted"
case $class in
*", \"$wanted\"") echo "PASS: the window's class is the entry's" ;;
*) echo "FAIL: the window's class is not the entry's"; exit 1 ;;
esac
