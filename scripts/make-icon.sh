#!/usr/bin/env bash
# Remakes the 32x32, 16-colour program icon from the portrait drawing. Needs
# librsvg2-bin and imagemagick; the result is kept in the repository.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../ui/images"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 128 -h 156 portrait.svg -o "$tmp/portrait.png"
convert "$tmp/portrait.png" -crop 100x100+14+16 +repage -resize 32x32 \
    +dither -colors 16 "$tmp/icon.xpm"
sed 's/^static [a-z ]*\*icon\[\]/static const char* const veskadel_icon[]/' "$tmp/icon.xpm" > veskadel-icon.xpm
convert veskadel-icon.xpm veskadel.ico
