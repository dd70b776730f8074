#!/bin/sh
# The tree page's parsers judge: parse5 (tree_test.mjs) and then html5lib
# (tree_html5lib.py) read the tree of each generated page, which must be the tree its
# data means. Exits 77, with the reason, where node, the npm packages, Debian's python3
# or its html5lib are missing.
# Usage: tree_parsers.sh VESKADEL-CLI
set -eu
folder=$(cd "$(dirname "$0")" && pwd)
if [ ! -x /usr/bin/python3 ]; then
    echo "SKIP: Debian's python3 is not installed"
    exit 77
fi
if ! /usr/bin/python3 -c 'import html5lib' 2> /dev/null; then
    echo "SKIP: html5lib is not installed (Debian package python3-html5lib)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$folder/run.sh" tree_test.mjs parse5 "$1" "$work/pages"
/usr/bin/python3 "$folder/tree_html5lib.py" "$work/pages"
