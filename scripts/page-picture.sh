#!/usr/bin/env bash
# Draws the example's page as headless Chromium shows it into docs/page.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BROWSER_PACKAGES[@]}" "${NPM_PACKAGES[@]}"
root=$TARVANEL_ROOT
cli=$(realpath "${1:-$root/build/release/bin/veskadel-cli}")
cd "$root/tests/browser"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error > /dev/null
timeout 120 node pages_test.mjs "$cli" "$root/docs/page.png" "$root/examples/navigation.txt"
