#!/usr/bin/env bash
# Pages on a FAT file system, as on a USB stick, judged against the shell: a FAT image is
# mounted through fusefat, and a new page and a replacement written by veskadel-cli must
# be what `cat page > FILE` leaves in a twin folder there: the same bytes and the same
# mode, owner and group, and nothing else in the folder. Mounting needs root, /dev/fuse,
# fusefat and mkfs.vfat; without them the test says so and is skipped (exit 77).
# Usage: fat_against_shell.sh VESKADEL-CLI
set -euo pipefail
cli=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: mounting a FAT image through fusefat needs root"
    exit 77
fi
if [ ! -c /dev/fuse ]; then
    echo "SKIP: there is no /dev/fuse"
    exit 77
fi
for tool in fusefat mkfs.vfat; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed (Debian packages fusefat and dosfstools)"
        exit 77
    fi
done
work=$(mktemp -d)
mnt="$work/mnt"
mkdir "$mnt"
trap 'fusermount -u "$mnt" 2> /dev/null || umount "$mnt" 2> /dev/null || true; rm -rf "$work"' EXIT
truncate -s 32M "$work/fat.img"
mkfs.vfat "$work/fat.img" > /dev/null
fusefat -o rw+ "$work/fat.img" "$mnt" > /dev/null 2>&1
mkdir "$mnt/tool" "$mnt/shell"
printf '<ITEM Home,|index.html|>\r\n<MENU Sub,|*|>\r\n<ITEM Deep,|d.html|>\r\n</MENU>\r\n' \
    > "$work/nav.txt"
"$cli" --no-settings "$work/nav.txt" "$work/page.htm"
failed=0
for round in "a new page" "a replacement"; do
    if [ "$round" = "a replacement" ]; then
        printf 'old page\n' > "$mnt/tool/page.htm"
        printf 'old page\n' > "$mnt/shell/page.htm"
    fi
    if ! "$cli" --no-settings "$work/nav.txt" "$mnt/tool/page.htm"; then
        echo "FAT, $round: veskadel-cli failed where the shell writes the page"
        failed=1
        continue
    fi
    cat "$work/page.htm" > "$mnt/shell/page.htm"
    tool=$(cd "$mnt/tool" && ls -A && stat -c '%a %u %g %s' page.htm)
    shell=$(cd "$mnt/shell" && ls -A && stat -c '%a %u %g %s' page.htm)
    if ! cmp -s "$mnt/tool/page.htm" "$mnt/shell/page.htm" || [ "$tool" != "$shell" ]; then
        echo "FAT, $round: veskadel-cli left [$tool], the shell [$shell]"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "FAT: a new page and a replacement as the shell writes them"
exit "$failed"
