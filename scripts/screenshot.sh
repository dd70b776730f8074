#!/usr/bin/env bash
# Takes screenshots of the window under Xvfb: docs/window.png at 1x, and
# build/screenshots/window-2x.png with Qt's scaling at 2x. Needs a built veskadel.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="${1:-$root/build/release/ui/veskadel}"
mkdir -p "$root/docs" "$root/build/screenshots"

shoot() { # scale output
    local scale=$1 out=$2 display=:97 work
    work=$(mktemp -d)
    Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp > /dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    cp "$exe" "$work/veskadel"
    (cd "$work" && DISPLAY=$display QT_SCALE_FACTOR=$scale ./veskadel) &
    local app=$!
    sleep 2
    local id
    id=$(DISPLAY=$display xdotool search --sync --name '^Tarvanel$' | head -n 1)
    DISPLAY=$display import -window "$id" "$out"
    kill "$app" "$xvfb" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
    echo "Wrote $out"
}
shoot 1 "$root/docs/window.png"
shoot 2 "$root/build/screenshots/window-2x.png"
