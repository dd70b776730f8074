#!/bin/sh
# Runs one of the browser tests (pages_test.mjs, check_test.mjs) with node, against the
# given veskadel-cli. puppeteer-core drives Debian's Chromium and never downloads a
# browser. Exits 77 (skipped), with the reason, where node, Chromium or the test's npm
# packages are missing; scripts/test.sh installs them (npm ci in this folder).
# Usage: run.sh TEST.mjs VESKADEL-CLI [ARGUMENT]...
set -eu
folder=$(cd "$(dirname "$0")" && pwd)
test=$1
shift
if ! command -v node > /dev/null; then
    echo "SKIP: node is not installed (Debian package nodejs)"
    exit 77
fi
if [ ! -x /usr/bin/chromium ]; then
    echo "SKIP: Chromium is not installed (Debian package chromium)"
    exit 77
fi
if [ ! -d "$folder/node_modules/puppeteer-core" ]; then
    echo "SKIP: the browser tests' npm packages are not installed (npm ci in $folder)"
    exit 77
fi
cd "$folder"
exec node "$test" "$@"
