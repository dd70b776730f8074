#!/usr/bin/env bash
# Reads the panel's links off screenshots of the real window under GTK's light and dark
# themes (through Qt's GTK platform theme, which in Qt 6.4 takes no other palette from
# GTK; the high-contrast palettes are judged from the link as drawn, in link_label_tests)
# at rest, under the pointer and pressed: the given blue, red and purple on the light
# theme, and at least 4.5:1 against the panel on the dark one (link_contrast.py).
# Exits 77 (skipped), with the reason, where a tool or Qt's GTK theme is missing.
# Usage: link_contrast.sh VESKADEL
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$(realpath "$1")
for tool in Xvfb xdotool import python3; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed (scripts/test.sh installs it)"
        exit 77
    fi
done
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2> /dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
if [ ! -e "$plugins/platformthemes/libqgtk3.so" ]; then
    echo "SKIP: Qt's GTK platform theme is not installed (Debian package qt6-gtk-platformtheme)"
    exit 77
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
xvfb_workspace
mkdir "$work/bin"
printf '#!/bin/sh\n' > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cp "$exe" "$work/veskadel"
# "Homepage": 92,228 52x13 in the client area, which starts at 225,123 here.
link=(52 13 $((225 + 92)) $((123 + 228)))
shot() { import -window root -crop "${link[0]}x${link[1]}+${link[2]}+${link[3]}" "$1"; }
status=0
for theme in Adwaita Adwaita:dark; do
    # GTK would wait for an accessibility bus that is not there.
    (cd "$work" && PATH="$work/bin:$PATH" NO_AT_BRIDGE=1 QT_QPA_PLATFORMTHEME=gtk3 \
        GTK_THEME=$theme exec ./veskadel > /dev/null 2>&1) &
    app=$!
    timeout 20 xdotool search --sync --name '^Tarvanel$' > /dev/null
    sleep 1
    xdotool mousemove 5 5; sleep 0.3
    shot "$work/rest.png"
    xdotool mousemove $((link[2] + 8)) $((link[3] + 6)); sleep 0.3
    shot "$work/hover.png"
    xdotool mousedown 1; sleep 0.3
    shot "$work/pressed.png"
    xdotool mousemove 5 5 mouseup 1
    kill "$app"; wait "$app" 2> /dev/null || true
    python3 "$here/link_contrast.py" "$theme" "$work/rest.png" "$work/hover.png" "$work/pressed.png" || status=1
done
[ "$status" -ne 0 ] || echo "PASS: the links read at least 4.5:1 on the dark theme, as given on the light one"
exit "$status"
