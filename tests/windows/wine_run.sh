#!/bin/sh
# Runs a Windows program of the build under the build's own Wine: the build's
# CMAKE_CROSSCOMPILING_EMULATOR, so that ctest and the discovery of the GoogleTest cases
# run every test program in the tests' prefix.
# Usage: wine_run.sh BUILD PROGRAM [ARGUMENT]...
build=$1
shift
if ! command -v wine > /dev/null; then
    echo "SKIP: wine is not installed (scripts/test.sh installs it)"
    exit 77
fi
. "$(dirname "$0")/wine_environment.sh"
wine_environment "$build"
exec wine "$@"
