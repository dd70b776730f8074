#!/usr/bin/env bash
# A reader that goes away early ends veskadel-cli.exe's run quietly, with exit code 141,
# as on Linux.
# Usage: closed_pipe.sh WINDOWS-BUILD VESKADEL-CLI.EXE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_environment.sh"
build=$1 exe=$2
need_tools python3
wine_environment "$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c '
import sys
sys.stdout.write("".join("<ITEM entry %d,|p%d.html|>\n" % (i, i) for i in range(100000)))' > "$work/data.txt"
{
    code=0
    wine "$exe" --no-settings "$work/data.txt" - 2> "$work/err.txt" || code=$?
    echo "$code" > "$work/status"
} | head -c 100 > /dev/null
status=$(cat "$work/status")
if [ "$status" -ne 141 ] || [ -s "$work/err.txt" ]; then
    echo "FAIL: a closed output pipe gave exit $status and: $(cat "$work/err.txt")"
    exit 1
fi
echo "a closed output pipe ends the run quietly (exit 141)"
