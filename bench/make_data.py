#!/usr/bin/env python3
"""Writes a TreeNav data file of typical lines, about SIZE megabytes: python3 make_data.py OUT SIZE"""
import random
import sys

out, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
rng = random.Random(1)
words = ["Home", "About us", "Products", "Widgets", "Price list", "Contact", "News", "Downloads"]
lines = []
for i in range(4096):
    w = rng.choice(words)
    kind = i % 8
    if kind == 0:
        lines.append(f"<MENU {w} {i},|*|>")
    elif kind == 7:
        lines.append("</MENU>")
    elif kind == 6:
        lines.append(f"<SHOW URL=pages/{w.lower().replace(' ', '-')}-{i}.html|{w} {i}>")
    else:
        lines.append(f"<ITEM {w} {i},|pages/{w.lower().replace(' ', '-')}-{i}.html|>")
block = ("\r\n".join(lines) + "\r\n").encode()
with open(out, "wb") as f:
    written = 0
    while written < size:
        f.write(block)
        written += len(block)
