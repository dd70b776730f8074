#!/usr/bin/env bash
# Drives the Windows window (veskadel.exe under Wine) and the Linux one under Xvfb with
# xdotool, the same way, as a person would: types the paths, a header line with text in
# and outside Windows-1252 and a target frame, presses "Create HTML", copies the message
# with Ctrl+C and closes it, then types on where the focus came back to and creates the
# page again with Ctrl+Return. The Windows window must say "HTML created!" and write the
# same page and veskadel.ini as the Linux one, the settings beside itself in a folder
# named Σύνολο, with the typed text as a browser shows it. It then copies the
# information panel's three links through their popups, and the first by keyboard
# (Tab to it, the Menu key).
# It runs on the display of the Windows tests' Wine session (wine_session.sh), where
# Wine's desktop is. Exits 77 (skipped), with the reason, where a tool or the Linux
# window is missing.
# Usage: drive_window.sh WINDOWS-BUILD VESKADEL.EXE LINUX-VESKADEL
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
source "$here/wine_environment.sh"
build=$1 windows_exe=$2 linux_exe=$3
need_tools xdotool xclip
if [ ! -x "$linux_exe" ]; then
    echo "SKIP: the Linux build's $linux_exe is not there (cmake --build --preset dev)"
    exit 77
fi
wine_environment "$build"
: "${DISPLAY:?the display of the Wine session (wine_session.sh start)}"
work=$(mktemp -d)
app=
trap '[ -z "$app" ] || kill "$app" 2> /dev/null || true; rm -rf "$work"' EXIT
# The platform's own window system on both sides, and no Qt scaling from the caller.
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

# Runs the program ($2 ...) in folder $1 and works its window.
drive() {
    local folder=$1
    shift
    (cd "$folder" && exec "$@") > /dev/null 2>&1 &
    app=$!
    local id
    id=$(xdotool search --sync --name '^Tarvanel$' | head -n 1)
    sleep 2
    read -r ox oy < <(origin "$id")
    click 370 26 && xdotool type --delay 30 "nav.txt"
    click 370 58 && xdotool type --delay 30 "page.htm"
    click 290 280 # Target
    click 440 278 && xdotool type --delay 30 "main"
    click 400 100 && xdotool key ctrl+End Return && xdotool type --delay 30 "<P>typed "
    # Text beyond the keyboard's layout, which xdotool cannot type into Wine's programs,
    # comes in as a user pastes it.
    printf 'Grüße Ω' | xclip -selection clipboard > /dev/null 2>&1
    sleep 0.3
    xdotool key ctrl+v
    create_html
    # Where no window manager gives the window the keyboard back, it is handed over; the
    # focus within the window is the window's own, back in the header: what is typed now
    # goes on there.
    xdotool windowfocus "$id"
    sleep 0.5
    xdotool type --delay 30 "</P>"
    xdotool key ctrl+Return
    timeout 20 xdotool search --sync --onlyvisible --name '^Information$' > /dev/null ||
        { echo "FAIL: Ctrl+Return after the first run showed no message"; exit 1; }
    sleep 1
    xdotool key Return
    # The keys below are the window's only once the message has gone.
    window_gone '^Information$' || { echo "FAIL: Return did not close the second message"; exit 1; }
    sleep 0.3
    xdotool windowfocus "$id"
    sleep 0.5
    # The footer, the panel's text, the first link; its popup by keyboard, asked for again
    # where it did not open yet.
    xdotool key Tab Tab Tab
    keyboard_copied=""
    for _ in 1 2 3; do
        printf '' | xclip -selection clipboard
        xdotool key Menu
        sleep 0.5
        xdotool key Return
        sleep 0.5
        keyboard_copied=$(clipboard)
        [ -z "$keyboard_copied" ] || break
    done
    links=()
    for place in "95 214" "118 234" "95 286"; do
        read -r x y <<< "$place"
        # A popup that did not open yet (the window just got its focus back) is asked for
        # again.
        local copied=""
        for _ in 1 2 3; do
            printf '' | xclip -selection clipboard
            click "$x" "$y" 3
            xdotool mousemove_relative 10 8 click 1
            sleep 0.5
            copied=$(clipboard)
            [ -z "$copied" ] || break
            xdotool key Escape
        done
        links+=("$copied")
    done
    kill "$app" 2> /dev/null || true
    wait "$app" 2> /dev/null || true
}

for side in linux windows; do
    mkdir "$work/$side"
    cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/$side/nav.txt"
done
cp "$linux_exe" "$work/linux/veskadel"
# The Windows copy sits in a folder whose name the ANSI code page cannot hold, and keeps
# its settings there.
program="$work/windows/Σύνολο"
mkdir "$program"
cp "$windows_exe" "$program/veskadel.exe"

# The Linux window with the host's fonts, which Wine's programs here do without.
drive "$work/linux" env -u FONTCONFIG_FILE ./veskadel
linux_links=("${links[@]}")
linux_keyboard_copied=$keyboard_copied
drive "$work/windows" wine "$program/veskadel.exe"
[ ! -f "$program/veskadel.ini" ] || mv "$program/veskadel.ini" "$work/windows/veskadel.ini"
echo "The Windows window said: $(echo "$message" | grep -v '^-*$' | tr '\r\n' '  ')"
case "$message" in *"HTML created!"*) ;; *) echo "FAIL: no \"HTML created!\""; exit 1 ;; esac
for file in page.htm veskadel.ini; do
    [ -s "$work/linux/$file" ] || { echo "FAIL: the Linux window wrote no $file"; exit 1; }
    cmp "$work/linux/$file" "$work/windows/$file" || {
        echo "FAIL: $file differs from the Linux window's (<: Linux, >: Windows)"
        diff <(cat -v "$work/linux/$file") <(cat -v "$work/windows/$file") || true
        exit 1
    }
done
grep -q 'TARGET="main"' "$work/windows/page.htm" &&
    grep -q $'^<P>typed Gr\xfc\xdfe &#937;</P>\r$' "$work/windows/page.htm" ||
    { echo "FAIL: the typed header, in Windows-1252 with a reference for Ω, or the target frame is missing"; exit 1; }
echo "Copied by keyboard: $keyboard_copied (Linux: $linux_keyboard_copied)"
[ "$keyboard_copied" = "${links[0]}" ] && [ "$linux_keyboard_copied" = "${linux_links[0]}" ] ||
    { echo "FAIL: the Menu key on the first link did not copy its address"; exit 1; }
echo "The panel's links: ${links[*]}"
[ "${links[*]}" = "${linux_links[*]}" ] && [ "${#links[@]}" -eq 3 ] && [ -n "${links[2]}" ] ||
    { echo "FAIL: the links differ from the Linux window's: ${linux_links[*]}"; exit 1; }
echo "PASS: the Windows window writes the Linux window's page and settings"
