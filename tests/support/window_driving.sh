# Shared by the scripts that work the window with xdotool as a person would.
# shellcheck shell=bash

# The start of a test of the real window on an X display of its own: exits 77 (skipped),
# with the reason, where one of the tools is missing; leaves out the platform the caller
# chose; starts Xvfb (xvfb_workspace, scripts/common.sh) with a fresh folder $work, removed
# at the end, that holds a copy of the program as $work/veskadel, which keeps its
# veskadel.ini beside it.
window_workspace() { # VESKADEL TOOL...
    local exe tool
    exe=$(realpath "$1")
    shift
    for tool in Xvfb xdotool "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is not installed (scripts/test.sh installs it)"
            exit 77
        fi
    done
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    xvfb_workspace
    cp "$exe" "$work/veskadel"
}
# A stand-in xdg-open in $work/bin, which records each address it is handed in
# $work/opened instead of starting a browser; put $work/bin first on the program's PATH.
recording_xdg_open() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\necho "$1" >> %s/opened\n' "$work" > "$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
}

# The window's client area, found on the screen: "X Y". Where the X window holds the
# frame too (Wine draws a tool window's frame itself), the client area of 568 x 345 sits
# inside it: equal borders, and the caption above.
origin() {
    local geometry x y width height border
    geometry=$(xdotool getwindowgeometry "$1")
    read -r x y < <(sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<< "$geometry")
    read -r width height < <(sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<< "$geometry")
    border=$(((width - 568) / 2))
    echo "$((x + border)) $((y + height - 345 - border))"
}
click() { # x y [button], in the client area found by origin, as ox and oy
    xdotool mousemove $((ox + $1)) $((oy + $2)) click "${3:-1}"
    sleep 0.4
}
clipboard() { xclip -selection clipboard -o 2> /dev/null || true; }
# The text of the one-line field at x y (or of the focused one), as Ctrl+A and Ctrl+C
# copy it; asked again while the window has not handed it to the X clipboard yet.
field_text() { # [x y]
    local text="" attempt
    for attempt in 1 2 3; do
        # xclip stays behind to serve the selection: not on the caller's output.
        printf '' | xclip -selection clipboard > /dev/null 2>&1
        [ $# -lt 2 ] || click "$1" "$2"
        xdotool key ctrl+a ctrl+c
        sleep "0.$((attempt * 4))"
        text=$(clipboard)
        [ -z "$text" ] || break
    done
    printf '%s' "$text"
}
# Waits until no window named as the pattern $1 shows, for at most $2 seconds (10);
# fails where one still does. Under Wine a message box answered with Return stays on the
# screen some two seconds more (a tenth of that on Linux): a search for the next box
# would find this one, and the key meant for the next box reaches the window before that
# box opens, which then keeps the keyboard.
window_gone() { # pattern [seconds]
    local tries
    for tries in $(seq 1 $((${2:-10} * 10))); do
        [ -n "$(xdotool search --onlyvisible --name "$1" 2> /dev/null)" ] || return 0
        sleep 0.1
    done
    return 1
}
# Presses "Create HTML", waits for the message box and closes it; sets message to what
# it said, as a Windows message box copies its title and text with Ctrl+C.
create_html() {
    printf '' | xclip -selection clipboard
    click 516 324
    xdotool search --sync --onlyvisible --name '^Information$' > /dev/null
    sleep 1
    xdotool key ctrl+c
    sleep 0.5
    message=$(clipboard)
    xdotool key Return
    window_gone '^Information$' || true
    sleep 0.3
}
