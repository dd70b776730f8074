#!/usr/bin/env bash
# Remakes the program icon (the 32x32, 16-colour image first, then the square icons of
# 16 to 256 pixels, so that Windows need not enlarge one) and the square desktop icons from the
# portrait drawing, and the portrait's images for a window without Qt SVG. Needs
# librsvg2-bin, imagemagick and the window's tests built in build/dev (the dev preset); the results are
# kept in the repository.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/ui/images"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 128 -h 156 portrait.svg -o "$tmp/portrait.png"
convert "$tmp/portrait.png" -crop 100x100+14+16 +repage -resize 32x32 \
    +dither -colors 16 "$tmp/icon.xpm"
sed 's/^static [a-z ]*\*icon\[\]/static const char* const veskadel_icon[]/' "$tmp/icon.xpm" > veskadel-icon.xpm

# The square icons for the desktop: the portrait centred on a square, as SVG and as
# PNG at the sizes of the hicolor theme.
sed '1s|.*|<svg xmlns="http://www.w3.org/2000/svg" width="78" height="78" viewBox="-7 0 78 78">|' \
    portrait.svg > veskadel-icon.svg
mkdir -p icons
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" veskadel-icon.svg -o "icons/veskadel-$size.png"
done
convert veskadel-icon.xpm icons/veskadel-{16,32,48,64,128,256}.png veskadel.ico

# The portrait as Qt SVG draws it, at 1x and 2x, for a window built without Qt SVG; the
# window's tests check that the images and the drawing agree.
QT_QPA_PLATFORM=offscreen TARVANEL_MAKE_PORTRAIT_IMAGES=1 "$root/build/dev/bin/ui_tests" \
    drawsTheSamePortraitFromEitherSource
