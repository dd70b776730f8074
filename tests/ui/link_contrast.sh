#!/usr/bin/env bash
# Reads the panel's links off screenshots of the real window at rest, under the pointer
# and pressed, under four looks: GTK's light and dark themes (through Qt's GTK platform
# theme) and two high-contrast ones, white on black and black on white, given as Qt users
# give a look of their own, in a style sheet (-stylesheet; Qt 6.4's GTK theme passes no
# high-contrast palette on). On the light theme the links must be the given blue, red and
# purple; on the others at least 4.5:1 against the panel (link_contrast.py).
# Exits 77 (skipped), with the reason, where a tool or Qt's GTK theme is missing.
# Usage: link_contrast.sh VESKADEL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
exe=$1
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2> /dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
if [ ! -e "$plugins/platformthemes/libqgtk3.so" ]; then
    echo "SKIP: Qt's GTK platform theme is not installed (Debian package qt6-gtk-platformtheme)"
    exit 77
fi
window_workspace "$exe" import python3
recording_xdg_open
# "Homepage": 92,228 52x13 in the client area, which starts at 225,123 here.
link=(52 13 $((225 + 92)) $((123 + 228)))
shot() { import -window root -crop "${link[0]}x${link[1]}+${link[2]}+${link[3]}" "$1"; }
status=0
printf 'QWidget { background-color: #000000; color: #FFFFFF; }\n' > "$work/white-on-black.qss"
printf 'QWidget { background-color: #FFFFFF; color: #000000; }\n' > "$work/black-on-white.qss"
# look: the environment and the arguments it is given by.
looks=("Adwaita|GTK_THEME=Adwaita QT_QPA_PLATFORMTHEME=gtk3|"
    "Adwaita:dark|GTK_THEME=Adwaita:dark QT_QPA_PLATFORMTHEME=gtk3|"
    "white-on-black||-stylesheet white-on-black.qss"
    "black-on-white||-stylesheet black-on-white.qss")
for entry in "${looks[@]}"; do
    IFS='|' read -r theme environment arguments <<< "$entry"
    # GTK would wait for an accessibility bus that is not there.
    # shellcheck disable=SC2086 # the table's words
    (cd "$work" && exec env PATH="$work/bin:$PATH" NO_AT_BRIDGE=1 $environment \
        ./veskadel $arguments > /dev/null 2>&1) &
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
[ "$status" -ne 0 ] || echo "PASS: the links read at least 4.5:1 on the dark and high-contrast looks, as given on the light one"
exit "$status"
