#!/usr/bin/env bash
# Every relative link in the README and in docs/ names a file that is there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$TARVANEL_ROOT"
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
done
exit $status
