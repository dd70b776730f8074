"""What a user typed is what the page shows: reads each page that typed_pages wrote
through the window with html5lib, as a browser decodes and parses a page served without
a charset (its encoding sniffed from a byte-order mark or a declared charset, else
Windows-1252, no guessing), and compares the title, the typed header and footer text and
the links' target with what was typed. Checks too that veskadel-cli --settings writes the
same page from the settings file the window saved.

Usage: typed_pages.py CASES.JSON VESKADEL-CLI"""
import json
import re
import subprocess
import sys

import html5lib

cases = json.load(open(sys.argv[1], encoding="utf-8"))
cli = sys.argv[2]
failed = 0
NS = "{http://www.w3.org/1999/xhtml}"
for case in cases:
    folder = case["folder"]
    page = open(f"{folder}/page.htm", "rb").read()
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("etree"))
    tree = parser.parse(page, useChardet=False)
    expected_encoding = "utf-8" if case["declared"] else "windows-1252"
    shown = {
        "title": "".join(tree.find(f".//{NS}title").itertext()),
        "typed": "".join(next(e for e in tree.iter(f"{NS}p") if e.get("id") == "typed").itertext()),
        "foot": "".join(next(e for e in tree.iter(f"{NS}p") if e.get("id") == "foot").itertext()),
        "target": tree.find(f".//{NS}a").get("target"),
    }
    wrong = [f"{k}: typed {case[k]!r}, shown {shown[k]!r}" for k in shown if shown[k] != case[k]]
    if parser.documentEncoding != expected_encoding:
        wrong.append(f"read as {parser.documentEncoding}, not {expected_encoding}")
    # The frame name as the window wrote it into the page, for veskadel-cli's --target.
    frame = re.search(rb'TARGET="([^"]*)"', page).group(1)
    subprocess.run([cli.encode(), b"--settings", f"{folder}/veskadel.ini".encode(),
                    b"--target=" + frame, f"{folder}/nav.txt".encode(),
                    f"{folder}/cli.htm".encode()], check=True)
    if open(f"{folder}/cli.htm", "rb").read() != page:
        wrong.append("veskadel-cli --settings writes another page from the saved settings")
    if wrong:
        failed += 1
        print(f"FAIL: {folder}: " + "; ".join(wrong))
print(f"html5lib: {len(cases) - failed} of {len(cases)} pages show what was typed")
sys.exit(1 if failed else 0)
