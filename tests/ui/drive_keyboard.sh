#!/usr/bin/env bash
# Works the real window under Xvfb by keyboard alone, with xdotool: chooses the data file
# and the output file in both file dialogs, types a header line, creates the page, and
# checks after each run that the focus is where it was; then opens a link, copies two
# others from their popups and quits. A stand-in xdg-open records the address it is
# handed instead of starting a browser. Needs xclip.
# Exits 77 (skipped), with the reason, where a tool it needs is missing.
# Usage: drive_keyboard.sh VESKADEL
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
export LC_ALL=C.UTF-8
window_workspace "$1" xclip
recording_xdg_open
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/nav.txt"
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && PATH="$work/bin:$PATH" exec ./veskadel) &
app=$!
main=$(timeout 20 xdotool search --sync --name '^Tarvanel$' | head -n 1)
# No window manager here: each window that opens is handed the keyboard by hand, and the
# window gets it back when that one closes.
focus_main() { xdotool windowfocus "$main"; sleep 0.3; }
# The window the program opened besides its own, once it shows; empty after seconds.
other_window() {
    local id
    for _ in $(seq 1 "$1"0); do
        id=$(xdotool search --onlyvisible --pid "$app" --name '.' 2> /dev/null | grep -vx "$main" | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
}
gone() {
    for _ in $(seq 1 50); do
        [ -z "$(other_window 1)" ] && return 0
    done
    return 1
}
# Presses keys in the main window, answers the window that opens with typed text and
# Return, and waits for it to close.
answer() { # what keys [text]
    local what=$1 keys=$2 text=${3:-} box
    xdotool key "$keys"
    box=$(other_window 5)
    [ -n "$box" ] || fail "$keys opened no $what"
    xdotool windowfocus "$box"; sleep 0.3
    [ -z "$text" ] || xdotool type --delay 15 "$text"
    xdotool key Return
    gone || fail "the $what stayed open"
    focus_main
}
focus_main
answer "open dialog" ctrl+o "$work/nav.txt"
answer "save dialog" ctrl+s "$work/page"
# Data file, output file, Target; the frame name is greyed out, so the header is next.
xdotool key Tab Tab Tab ctrl+End Return
xdotool type --delay 15 '<P>'
# Beyond the keyboard's layout, where xdotool's typing races the keymap it changes, the
# text comes in as a user pastes it.
printf 'Grüße Ω' | xclip -selection clipboard > /dev/null 2>&1
sleep 0.3
xdotool key ctrl+v
xdotool type --delay 15 '</P>'
answer "message after the run" ctrl+Return
[ -f "$work/page.htm" ] || fail "no page.htm from the chosen files"
# Typed where the focus is now: still the header, if it came back.
xdotool type --delay 15 '<!--again-->'
answer "message after the second run" ctrl+Return
last=$(grep -a -B1 '^<UL>' "$work/page.htm" | head -n 1 | tr -d '\r')
echo "header's last line: $(printf '%s' "$last" | iconv -f WINDOWS-1252 -t UTF-8)"
[ "$last" = $'<P>Gr\xfc\xdfe &#937;</P><!--again-->' ] ||
    fail "what was typed after the first run did not reach the header"

# Footer, About this tool, the first link, the second: "Homepage".
xdotool key Tab Tab Tab Tab Return
sleep 1
opened=$(cat "$work/opened" 2> /dev/null || true)
echo "opened: $opened"
[ "$opened" = "https://tarvanel.example.org/" ] || fail "Return on the focused link opened nothing"
copy() { # keys expected
    printf '' | xclip -selection clipboard
    xdotool key "$1"; sleep 0.5
    xdotool key Return; sleep 0.5
    local copied
    copied=$(xclip -selection clipboard -o 2> /dev/null || true)
    echo "copied with $1: $copied"
    [ "$copied" = "$2" ] || fail "$1 and Return did not copy $2"
}
xdotool key Tab
copy Menu "mailto:bugs@tarvanel.example.org"
xdotool key shift+Tab shift+Tab
copy shift+F10 "https://treenav.example.org/"

xdotool key ctrl+q
for _ in $(seq 1 30); do
    kill -0 "$app" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2> /dev/null; then
    kill "$app"
    fail "Ctrl+Q did not quit"
fi
wait "$app" || fail "the window quit with status $?"
echo "PASS: both dialogs, a page, the focus after each run, a link opened, two copied and Quit, by keyboard alone"
