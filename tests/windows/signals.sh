#!/usr/bin/env bash
# A signal during veskadel-cli.exe's run fed from a named pipe (SIGINT as Wine delivers
# Ctrl-C: to the program's process, whose console handler thread then sees it, Wine's
# SIGTERM, or SIGKILL of the process): the old page stays byte for byte, and no
# temporary file is left.
# Usage: signals.sh WINDOWS-BUILD VESKADEL-CLI.EXE INT|TERM|KILL
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_environment.sh"
build=$1 exe=$2 signal=$3
need_tools python3
wine_environment "$build"
work=$(mktemp -d)
converter=
trap '[ -z "$converter" ] || kill -KILL "$converter" 2> /dev/null || true; rm -rf "$work"' EXIT
python3 -c '
import sys
sys.stdout.write("".join("<ITEM entry %d,|p%d.html|>\n" % (i, i) for i in range(200000)))' > "$work/chunk.txt"
mkfifo "$work/feed"
mkdir "$work/run"
printf 'the old page\r\n' > "$work/run/page.htm"
cp "$work/run/page.htm" "$work/old.htm"
(cd "$work/run" && exec wine "$exe" --no-settings - page.htm < "$work/feed" 2> "$work/err.txt") &
converter=$!
exec 3> "$work/feed"
cat "$work/chunk.txt" "$work/chunk.txt" >&3
# Ready once its temporary file holds more than a megabyte of page.
size=0
for _ in $(seq 600); do
    size=$(find "$work/run" -name '.page.htm.*' -size +1M | wc -l)
    [ "$size" -gt 0 ] && break
    sleep 0.05
done
[ "$size" -gt 0 ] || { echo "FAIL: SIG$signal: the run wrote no temporary file"; exit 1; }
kill -s "$signal" "$converter"
status=0
wait "$converter" || status=$?
converter=
exec 3>&-
[ "$status" -ne 0 ] || { echo "FAIL: SIG$signal: the run reported success"; exit 1; }
cmp "$work/old.htm" "$work/run/page.htm"
# A killed process's files are closed by the wineserver, a moment after it ended.
left=
for _ in $(seq 100); do
    left=$(ls -A "$work/run")
    [ "$left" = page.htm ] && break
    sleep 0.05
done
[ "$left" = page.htm ] || { echo "FAIL: SIG$signal left: $left"; exit 1; }
echo "SIG$signal during a run (exit $status): the old page stays, nothing is left"
