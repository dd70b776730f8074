"""Judges a link's screenshots at rest, under the pointer and pressed: the panel's colour
is the commonest in the picture, the caption's the one that stands out most from it. On
the light theme they must be the given colours, on any other look at least 4.5:1.

Usage: link_contrast.py LOOK REST.png HOVER.png PRESSED.png"""
import collections
import re
import subprocess
import sys

GIVEN = {"at rest": "#0000FF", "under the pointer": "#FF0000", "pressed": "#800080"}


def luminance(colour):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


theme = sys.argv[1]
failed = False
for look, picture in zip(GIVEN, sys.argv[2:]):
    text = subprocess.run(["convert", picture, "-depth", "8", "txt:-"], check=True,
                          capture_output=True, text=True).stdout
    colours = collections.Counter(re.findall(r"#[0-9A-F]{6}", text))
    panel = colours.most_common(1)[0][0]
    caption = max(colours, key=lambda c: contrast(c, panel))
    ratio = contrast(caption, panel)
    light = theme == "Adwaita"
    ok = caption == GIVEN[look] if light else ratio >= 4.5
    print(f"{'ok' if ok else 'FAIL'}: {theme}, {look}: {caption} on {panel}, {ratio:.2f}:1")
    failed = failed or not ok
sys.exit(1 if failed else 0)
