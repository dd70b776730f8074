#!/usr/bin/env bash
# The pages as a visitor's browser builds them: converts a table of data files with the
# test build's veskadel-cli, serves them from 127.0.0.1 and compares the tree that Debian's
# headless Chromium builds with the tree each file means (tests/browser/pages_test.mjs);
# then judges --check against parse5 and Chromium on generated data
# (tests/browser/check_test.mjs). puppeteer-core drives the installed Chromium and never
# downloads a browser.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages chromium
command -v npm > /dev/null || ensure_packages nodejs npm
cli=$(realpath "${1:-$TARVANEL_ROOT/build/test/bin/veskadel-cli}")
cd "$TARVANEL_ROOT/tests/browser"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error > /dev/null
timeout 300 node pages_test.mjs "$cli"
timeout 600 node check_test.mjs "$cli"
