#!/usr/bin/python3
"""Writes conversion/html_references.inc: the names of HTML's named character references
(the WHATWG list, as Python's standard library keeps it in html.entities.html5), sorted,
with the trailing ';' where the name has one. python3 scripts/make-references.py"""
import html.entities
import pathlib

names = sorted(html.entities.html5)
out = pathlib.Path(__file__).resolve().parent.parent / "conversion" / "html_references.inc"
with open(out, "w") as f:
    f.write("// The names of HTML's named character references, sorted; made by\n")
    f.write("// scripts/make-references.py from the WHATWG list. A name without ';' is one that\n")
    f.write("// browsers also read without it.\n")
    for name in names:
        f.write(f'"{name}",\n')
print(f"{out}: {len(names)} names")
