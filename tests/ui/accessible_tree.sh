#!/usr/bin/env bash
# Reads the real window as a screen reader does, through the AT-SPI bus under an Xvfb
# and a D-Bus session of their own, and judges its tree (accessible_tree.py).
# Exits 77 (skipped), with the reason, where a tool it needs is missing.
# Usage: accessible_tree.sh VESKADEL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
launcher=/usr/libexec/at-spi-bus-launcher
# Debian's pyatspi is for Debian's Python.
if ! /usr/bin/python3 -c 'import pyatspi' 2> /dev/null; then
    echo "SKIP: pyatspi is not installed (Debian package python3-pyatspi)"
    exit 77
fi
window_workspace "$1" dbus-run-session "$launcher"
# In English, whatever the machine's language; Qt talks to the bus whether or not a
# screen reader has asked it to.
export LC_ALL=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 WORK="$work" LAUNCHER="$launcher" HERE="$here"
dbus-run-session -- bash -c '
    "$LAUNCHER" --launch-immediately > /dev/null 2>&1 &
    (cd "$WORK" && exec ./veskadel > /dev/null 2>&1) &
    app=$!
    # No window manager here hands the window the keyboard.
    timeout 20 xdotool search --sync --name "^Tarvanel\$" windowfocus > /dev/null
    status=0
    timeout 90 /usr/bin/python3 "$HERE/accessible_tree.py" "$WORK" || status=$?
    kill "$app" 2> /dev/null || true
    kill %1 2> /dev/null || true
    exit "$status"' 2> >(grep -v "fd limit" >&2)
