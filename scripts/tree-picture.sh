#!/usr/bin/env bash
# Draws the example's list page and tree page side by side, as headless Chromium shows
# them, into docs/pages.png: the tree with its first branch and "Contact" unfolded by the
# keyboard and "Products" folded.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages chromium
command -v npm > /dev/null || ensure_packages nodejs npm
root=$TARVANEL_ROOT
cli=$(realpath "${1:-$root/build/release/bin/veskadel-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --no-settings "$root/examples/navigation.txt" "$work/list.htm"
LC_ALL=C "$cli" --page=tree "$root/examples/navigation.txt" "$work/tree.htm"
cd "$root/tests/browser"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error > /dev/null
timeout 120 node tree_picture.mjs "$work/list.htm" "$work/tree.htm" "$root/docs/pages.png"
