#!/bin/sh
# Runs a Windows program of the build under the build's own Wine: the build's
# CMAKE_CROSSCOMPILING_EMULATOR, so that ctest and the discovery of the GoogleTest cases
# run every test program in the tests' prefix. A Qt Test program's report does not reach
# standard output under Wine; with --qtest-log it is written to a file and shown from
# there, so that ctest shows what failed.
# Usage: wine_run.sh BUILD [--qtest-log] PROGRAM [ARGUMENT]...
build=$1
shift
if ! command -v wine > /dev/null; then
    echo "SKIP: wine is not installed (scripts/test.sh installs it)"
    exit 77
fi
. "$(dirname "$0")/wine_environment.sh"
wine_environment "$build"
if [ "$1" != --qtest-log ]; then
    exec wine "$@"
fi
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
wine "$@" -o "$log,txt" || status=$?
cat "$log"
exit "$status"
