#!/usr/bin/env bash
# Measures whether the window stays alive during a long run: under Xvfb, it converts a
# data file of SIZE_MB megabytes (2000 by default) with "Create HTML" pressed by a real
# click, while window_ping.py pings the window as a window manager does. Prints the
# answer times; the window must answer every ping within 200 ms.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
ensure_packages xvfb xdotool python3-xlib
root=$TARVANEL_ROOT
exe="${1:-$root/build/release/bin/veskadel}"
xvfb_workspace :96
/usr/bin/python3 "$root/bench/make_data.py" "$work/nav.txt" "${SIZE_MB:-2000}"
cp "$exe" "$work/veskadel"
(cd "$work" && ./veskadel "$work/nav.txt") &
app=$!
id=$(xdotool search --sync --name '^Tarvanel$' | head -n 1)
sleep 1
# The output field, then Create HTML (the client area starts at 225,123).
xdotool mousemove $((225 + 370)) $((123 + 58)) click 1
xdotool type --delay 10 "$work/nav.htm"
start=$(date +%s.%N)
xdotool mousemove $((225 + 516)) $((123 + 324)) click 1
# The run is over when the message box "HTML created!" opens.
(until xdotool search --onlyvisible --name '^Information$' > /dev/null; do
    sleep 0.05
done; touch "$work/done") &
watcher=$!
trap 'kill $watcher $app $XVFB_PID 2> /dev/null || true; rm -rf "$work"' EXIT
/usr/bin/python3 "$root/bench/window_ping.py" "$id" "$work/done"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v mb="$(du -m "$work/nav.txt" | cut -f1)" \
    'BEGIN { printf "run: %.1f s for %d MB of data\n", e - s, mb }'
ls -l "$work/nav.htm"
kill "$app" 2> /dev/null || true
wait "$app" 2> /dev/null || true
