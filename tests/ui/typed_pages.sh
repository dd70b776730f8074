#!/usr/bin/env bash
# Text typed into the window reaches the page as typed: pages written through the window
# from generated typed text (typed_pages), read by html5lib (typed_pages.py) and by
# headless Chromium (typed_pages.mjs). TYPED_CASES (40) and TYPED_SEED (1) set the cases.
# Exits 77 (skipped), with the reason, where html5lib, node, Chromium or the browser
# tests' npm packages are missing.
# Usage: typed_pages.sh TYPED_PAGES VESKADEL-CLI
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
generator=$(realpath "$1") cli=$(realpath "$2")
if ! /usr/bin/python3 -c 'import html5lib' 2> /dev/null; then
    echo "SKIP: html5lib is not installed (Debian package python3-html5lib)"
    exit 77
fi
for need in node /usr/bin/chromium; do
    command -v "$need" > /dev/null || { echo "SKIP: $need is not installed"; exit 77; }
done
if [ ! -d "$here/../browser/node_modules/puppeteer-core" ]; then
    echo "SKIP: the browser tests' npm packages are not installed (npm ci in tests/browser)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$generator" "$work" "${TYPED_CASES:-40}" "${TYPED_SEED:-1}" \
    2> >(grep -v QStandardPaths >&2)
status=0
/usr/bin/python3 "$here/typed_pages.py" "$work/cases.json" "$cli" || status=1
(cd "$here/../browser" && node "$here/typed_pages.mjs" "$work/cases.json") || status=1
[ "$status" -ne 0 ] || echo "PASS: what was typed is what html5lib and Chromium show"
exit "$status"
