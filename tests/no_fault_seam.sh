#!/bin/sh
# Fails when a shipped program holds anything of the tests' fault seam.
# Usage: no_fault_seam.sh NM PROGRAM...
nm=$1
shift
status=0
for program in "$@"; do
    found=$("$nm" -C "$program" | grep -E 'faults::' || true)
    if [ -n "$found" ]; then
        echo "$program holds the fault seam:"
        echo "$found"
        status=1
    fi
done
exit $status
