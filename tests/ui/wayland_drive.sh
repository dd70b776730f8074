#!/usr/bin/env bash
# Works the real window on Wayland, under a headless sway of its own (wlroots' headless
# backend): reads its accessible tree through the AT-SPI bus as on X11
# (accessible_tree.py), then drives it by keyboard alone (wayland_drive.py), with the keys
# pressed through the compositor's virtual keyboard (wtype), the window read through the
# bus, and the clipboard through wl-paste. Weston's headless backend offers neither a
# seat nor a virtual keyboard, so no key could reach the window there.
# Exits 77 (skipped), with the reason, where sway, wtype, wl-clipboard, Qt's Wayland
# plugin, the bus or pyatspi is missing.
# Usage: wayland_drive.sh QT_PLUGIN_DIR VESKADEL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
plugins=$1
exe=$(realpath "$2")
launcher=/usr/libexec/at-spi-bus-launcher
for tool in sway wtype wl-paste dbus-run-session "$launcher"; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed (scripts/test.sh installs it)"
        exit 77
    fi
done
if [ ! -e "$plugins/platforms/libqwayland-generic.so" ]; then
    echo "SKIP: Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)"
    exit 77
fi
if ! /usr/bin/python3 -c 'import pyatspi' 2> /dev/null; then
    echo "SKIP: pyatspi is not installed (Debian package python3-pyatspi)"
    exit 77
fi
work=$(mktemp -d)
# The compositor's runtime folder, apart, for it may belong to another user (below).
runtime=$(mktemp -d)
compositor=
trap '[ -z "$compositor" ] || kill "$compositor" 2> /dev/null || true; rm -rf "$work" "$runtime"' EXIT
# sway will not run as root; there it runs as nobody, whose socket root still reaches.
as=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$runtime"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x800\n' > "$runtime/sway.conf"
chmod 644 "$runtime/sway.conf"
# Bounded, so that the compositor never outlives its test, even a killed one.
"${as[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman timeout 280 sway -c "$runtime/sway.conf" \
    > "$work/sway.log" 2>&1 < /dev/null &
compositor=$!
socket=
for _ in $(seq 1 100); do
    socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
    [ -z "$socket" ] || break
    kill -0 "$compositor" 2> /dev/null || break
    sleep 0.1
done
if [ -z "$socket" ]; then
    echo "sway did not start:"
    cat "$work/sway.log"
    exit 1
fi
# The programs find the compositor by the socket's path and keep their own runtime folder.
mkdir -m 700 "$work/runtime"
export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=wayland
unset DISPLAY
mkdir "$work/bin"
printf '#!/bin/sh\necho "$1" >> %s/opened\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cp "$exe" "$work/veskadel"
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/nav.txt"
# In English, whatever the machine's language; Qt talks to the bus whether or not a
# screen reader has asked it to.
export LC_ALL=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 WORK="$work" LAUNCHER="$launcher" HERE="$here"
dbus-run-session -- bash -c '
    "$LAUNCHER" --launch-immediately > /dev/null 2>&1 &
    # A virtual keyboard that stays, reading what to type from a pipe that gives nothing:
    # the seat keeps a keyboard between the presses, each on a keyboard of its own, and
    # the window keeps the keyboard focus.
    mkfifo "$WORK/nothing"
    wtype - < "$WORK/nothing" > /dev/null 2>&1 &
    exec 9> "$WORK/nothing"
    run() { # judge
        (cd "$WORK" && PATH="$WORK/bin:$PATH" exec ./veskadel > /dev/null 2>&1) &
        local app=$! status=0
        timeout 100 /usr/bin/python3 "$HERE/$1" "$WORK" || status=$?
        kill "$app" 2> /dev/null || true
        wait "$app" 2> /dev/null || true
        return "$status"
    }
    status=0
    echo "== the accessible tree"
    run accessible_tree.py || status=1
    rm -f "$WORK/veskadel.ini"
    echo "== by keyboard"
    run wayland_drive.py || status=1
    exec 9>&-
    kill %1 2> /dev/null || true
    exit "$status"' 2> >(grep -v "fd limit" >&2)
