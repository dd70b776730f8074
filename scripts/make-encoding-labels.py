#!/usr/bin/python3
"""Writes conversion/encoding_labels.inc: the labels by which a page may name its character
encoding, each with the encoding's name, sorted by label (the WHATWG Encoding Standard's
table, as Debian's python3-webencodings keeps it). That copy predates the labels added
below, and the standard's "replacement" encoding, which browsers refuse to decode with.
python3 scripts/make-encoding-labels.py"""
import pathlib

import webencodings.labels

REPLACEMENT = ["csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
               "replacement"]

ADDED = {"unicode11utf8": "utf-8", "unicode20utf8": "utf-8", "x-unicode20utf8": "utf-8",
         "unicodefffe": "utf-16be", "csunicode": "utf-16le", "iso-10646-ucs-2": "utf-16le",
         "ucs-2": "utf-16le", "unicode": "utf-16le", "unicodefeff": "utf-16le",
         "koi8-ru": "koi8-u", "ms932": "shift_jis"}

labels = dict(webencodings.labels.LABELS) | ADDED
for label in REPLACEMENT:
    labels[label] = "replacement"
out = pathlib.Path(__file__).resolve().parent.parent / "conversion" / "encoding_labels.inc"
with open(out, "w") as f:
    f.write("// The labels of character encodings and the encodings they name, sorted by label;\n")
    f.write("// made by scripts/make-encoding-labels.py from the WHATWG table.\n")
    for label in sorted(labels):
        f.write(f'{{"{label}", "{labels[label]}"}},\n')
print(f"{out}: {len(labels)} labels")
