#!/bin/sh
# The Windows tests' Wine session, set up before them and taken down after them (a CTest
# fixture): a display of its own (Xvfb), one wineserver kept running for the prefix, so
# that the test programs do not each start one anew and Wine's desktop has that display
# from the start, and the prefix filled, with Wine's own fonts in its Fonts folder.
# Both the display and the wineserver end by themselves an hour after the start at the
# latest, and ten minutes after Wine's last program, should the session never be taken
# down.
# Usage: wine_session.sh start|stop BUILD
set -eu
. "$(dirname "$0")/wine_environment.sh"
action=$1
build=$2
need_tools Xvfb
wine_environment "$build"
session=$WINE_SESSION

stop() {
    wineserver -k 2> /dev/null || true
    if [ -s "$session/xvfb.pid" ]; then
        kill "$(cat "$session/xvfb.pid")" 2> /dev/null || true
    fi
    rm -rf "$session"
}

case $action in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: wine_session.sh start|stop BUILD" >&2
    exit 2
    ;;
esac

# A session left by a run that was stopped half-way goes first; so does a wineserver
# that the listing of the tests started for the prefix, which has no display.
stop
unset DISPLAY
mkdir -p "$session" "$WINEPREFIX" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig/>\n' \
    > "$FONTCONFIG_FILE"

# Xvfb writes the display it took to the pipe once it accepts clients. Neither it nor the
# wineserver keeps this test's output open, which ctest would wait for.
mkfifo "$session/ready"
timeout 3600 Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$session/ready" \
    > /dev/null 2>&1 < /dev/null &
echo $! > "$session/xvfb.pid"
number=
read -r number < "$session/ready" || true
rm -f "$session/ready"
[ -n "$number" ] || { echo "Xvfb did not start"; exit 1; }
echo ":$number" > "$session/display"
export DISPLAY=":$number"

wineserver -p600 > /dev/null 2>&1 < /dev/null
wine cmd /c exit > /dev/null 2>&1 < /dev/null || true # fills the prefix
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
echo "Wine session: display $DISPLAY, prefix $WINEPREFIX"
