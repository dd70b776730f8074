#!/usr/bin/env bash
# Works a link of the information panel under Xvfb with the real pointer: hovering turns
# it red, a click hands its address to xdg-open, and the popup copies it. A stand-in
# xdg-open records the address instead of starting a browser. Needs xclip.
# Exits 77 (skipped), with the reason, where a tool it needs is missing.
# Usage: drive_links.sh VESKADEL
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
window_workspace "$1" xclip import
recording_xdg_open
(cd "$work" && PATH="$work/bin:$PATH" ./veskadel) &
app=$!
xdotool search --sync --name '^Tarvanel$' > /dev/null
sleep 1

# "Homepage" is at 92,228 in the client area, which starts at 225,123 here.
x=$((225 + 100)) y=$((123 + 234))
colour() { import -window root -depth 8 -crop "52x13+$((225 + 92))+$((123 + 228))" txt:- | grep -Eo '#[0-9A-F]{6}' | sort | uniq -c | sort -rn | head -4 | tr "\n" " "; }
echo "at rest: $(colour)"
xdotool mousemove "$x" "$y"; sleep 0.5
hover=$(colour)
echo "hovered: $hover"
case "$hover" in *" #FF0000 "*) ;; *) echo "FAIL: not red under the pointer"; exit 1 ;; esac
xdotool click 1; sleep 1
echo "opened: $(cat "$work/opened")"
grep -qx 'https://tarvanel.example.org/' "$work/opened" || { echo "FAIL: nothing opened"; exit 1; }
xdotool click 3; sleep 0.5
xdotool mousemove_relative 10 8 click 1; sleep 0.5
copied=$(xclip -selection clipboard -o)
echo "copied: $copied"
kill "$app"
[ "$copied" = "https://tarvanel.example.org/" ] || { echo "FAIL: popup did not copy"; exit 1; }
echo "PASS: hover colour, opening through xdg-open and copying from the popup"
