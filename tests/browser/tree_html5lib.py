"""The tree html5lib reads from each tree page equals the tree its data means.

Usage: tree_html5lib.py FOLDER, a folder that tree_test.mjs's parse5 judge left: the
pages and meant.json, the tree each page's data means. Exits 77 without html5lib.
"""

import json
import os
import re
import sys

try:
    import html5lib
except ImportError:
    print("SKIP: html5lib is not installed (Debian package python3-html5lib)")
    sys.exit(77)


def address_bytes(address):
    """The bytes an address stands for, its percent-encodings decoded, as hex."""
    raw = address.encode("utf-8")
    out = bytearray()
    i = 0
    while i < len(raw):
        if raw[i] == 0x25 and re.fullmatch(rb"[0-9a-fA-F]{2}", raw[i + 1 : i + 3]):
            out.append(int(raw[i + 1 : i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.hex()


def text_of(element):
    return None if element is None else "".join(element.itertext())


def tree_of(ul):
    nodes = []
    for li in ul.findall("li"):
        details = li.find("details")
        if details is not None:
            inner = details.find("ul")
            nodes.append(
                {
                    "label": text_of(details.find("summary")),
                    "open": details.get("open") is not None,
                    "children": tree_of(inner) if inner is not None else [],
                }
            )
            continue
        a = li.find("a")
        nodes.append(
            {
                "label": text_of(a),
                "address": None if a is None else address_bytes(a.get("href", "")),
                "target": None if a is None else a.get("target"),
                "current": a is not None and a.get("aria-current") == "page",
                "large": "tree-large" in (li.get("class") or ""),
            }
        )
    return nodes


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "meant.json"), encoding="utf-8") as file:
        meant = json.load(file)
    failures = 0
    for case in meant:
        with open(os.path.join(folder, case["page"]), "rb") as file:
            document = html5lib.parse(file.read(), namespaceHTMLElements=False)
        nav = document.find(".//nav")
        root = None if nav is None else nav.find("ul")
        got = None if root is None else tree_of(root)
        if got != case["tree"]:
            failures += 1
            if failures <= 10:
                print(f"FAIL {case['page']}: html5lib reads\n  {got}\nwhere the data means\n  {case['tree']}")
    print(f"html5lib: {len(meant)} pages, {failures} failures")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
