#!/usr/bin/env bash
# Every relative link in the README and in docs/ names a file that is there, and every
# script they name (scripts/, bench/, tests/) can be run as it is named: it is there,
# executable and starts with its interpreter's line.
# Usage: docs_check.sh [SOURCE-FOLDER]
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}"
status=0
for doc in README.md docs/*.md; do
    folder=$(dirname "$doc")
    while read -r target; do
        file=${target%%#*}
        [ -n "$file" ] || continue
        if [ ! -e "$folder/$file" ]; then
            echo "$doc: the link to $target names no file" >&2
            status=1
        fi
    done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:')
    while read -r script; do
        if [ ! -f "$script" ]; then
            echo "$doc: $script is not there" >&2
            status=1
        elif [ ! -x "$script" ]; then
            echo "$doc: $script is not executable (git update-index --chmod=+x $script)" >&2
            status=1
        elif [ "$(head -c 2 "$script")" != '#!' ]; then
            echo "$doc: $script does not start with #!" >&2
            status=1
        fi
    done < <(grep -oE '\b(scripts|bench|tests)/[A-Za-z0-9_./-]+\.(sh|py)\b' "$doc" | sort -u)
done
[ "$status" -ne 0 ] || echo "every link and every script named in README.md and docs/ is there"
exit $status
