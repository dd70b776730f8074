#!/usr/bin/env bash
# veskadel-cli.exe under Wine writes the same bytes as the Linux build's veskadel-cli, for
# the example and for 1 MB of random data, with and without a target frame, the list page
# and the tree page: from a file,
# from standard input to standard output, and again over the page it wrote before.
# Usage: same_pages.sh WINDOWS-BUILD VESKADEL-CLI.EXE LINUX-VESKADEL-CLI
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_environment.sh"
build=$1 exe=$2 linux=$3
need_tools python3
if [ ! -x "$linux" ]; then
    echo "SKIP: the Linux build's $linux is not there (cmake --build --preset dev)"
    exit 77
fi
wine_environment "$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c '
import random, sys
random.seed(20261216)
alphabet = b"<ITEM MENU SHOW /> |,=*\r\n abc\xe4\x80"
sys.stdout.buffer.write(bytes(random.choice(alphabet) for _ in range(1 << 20)))' > "$work/random.txt"
cp "$(dirname "${BASH_SOURCE[0]}")/../../examples/navigation.txt" "$work/navigation.txt"
for data in navigation.txt random.txt; do
    for target in "" "--target=main"; do
        # The list page, and the tree page folded and on the way to an address.
        for page in "" "--page=tree" "--page=tree --open=products/widgets.html"; do
            LC_ALL=C "$linux" --no-settings $page $target "$work/$data" "$work/linux.htm"
            (cd "$work" && wine "$exe" --no-settings $page $target "$data" windows.htm)
            cmp "$work/linux.htm" "$work/windows.htm"
            wine "$exe" --no-settings $page $target - - < "$work/$data" > "$work/piped.htm"
            cmp "$work/linux.htm" "$work/piped.htm"
            (cd "$work" && wine "$exe" --no-settings $page $target "$data" windows.htm)
            cmp "$work/linux.htm" "$work/windows.htm"
            echo "the same bytes: $data ${target:-without a target} ${page:---page=list}"
        done
    done
done
