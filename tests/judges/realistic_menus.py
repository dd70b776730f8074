#!/usr/bin/env python3
"""--check on a table of data files as web authors write them, each with the tree its
author meant.

German and English site menus, Windows-1252 and UTF-8, CR LF and LF, tabs and blanks
before markers, frames, commas in names, comments, deliberate markup, a file saved as
UTF-16. Each file is converted by veskadel-cli and each data line's page line read as a
browser shows it (decoded in the page's encoding, references resolved, tags dropped);
an end of a branch is read as the heading it closes. Then every line whose shown entry
differs from the meant one must draw a finding at warning or error (on that line, or
naming it, as "the </MENU> on line 13" does), and no line that shows as meant may draw
more than a note.

realistic_menus.py VESKADEL-CLI
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

cli = os.path.abspath(sys.argv[1])

PLAIN = "<HTML><HEAD><TITLE>Navigation</TITLE></HEAD><BODY>"
UTF8 = '<HTML><HEAD><META CHARSET="utf-8"><TITLE>Navigation</TITLE></HEAD><BODY>'
FOOT = "</BODY></HTML>"

# Each meant entry: None (no entry), ("item", label, address[, frame]), ("large", label,
# address[, frame]), ("heading", label) or ("end",); a link's frame is --target's unless
# given, and an end closes the heading that the tree says.
T = [
    dict(name="kanzlei.txt", encoding="cp1252", newline="\r\n", header=PLAIN, options=[],
         lines=[
             ("; Navigation der Kanzlei, Stand Mai", None),
             ("<MENU Kanzlei,|*|>", ("heading", "Kanzlei")),
             ("\t<ITEM Startseite,|index.htm|>", ("item", "Startseite", "index.htm")),
             ("\t<ITEM Über uns,|ueber.htm|>", ("item", "Über uns", "ueber.htm")),
             ("\t<ITEM Dr. Schmidt, Peter,|schmidt.htm|>",
              ("item", "Dr. Schmidt, Peter", "schmidt.htm")),
             ("  <ITEM Anfahrt,|anfahrt.htm|>", ("item", "Anfahrt", "anfahrt.htm")),
             ("", None),
             ("<MENU Rechtsgebiete,|recht/index.htm|>", ("heading", "Rechtsgebiete")),
             ("\t<ITEM Arbeitsrecht,|recht/arbeit.htm|>",
              ("item", "Arbeitsrecht", "recht/arbeit.htm")),
             ("\t<ITEM Familienrecht,|recht/familie.htm|>",
              ("item", "Familienrecht", "recht/familie.htm")),
             ("</MENU>", ("end",)),
             ("// <ITEM Baustelle,|bau.htm|>", None),
             ("<ITEM Impressum,|impressum.htm|,_top>",
              ("item", "Impressum", "impressum.htm", "_top")),
             ("<ITEM Datenschutz,|datenschutz.htm|>",
              ("item", "Datenschutz", "datenschutz.htm")),
             ("</MENU>", ("end",)),
             ("   ", None),
             ("\x1a", None),
         ]),
    dict(name="shop.txt", encoding="utf-8", newline="\n", header=UTF8, options=[],
         lines=[
             ("# Shop navigation", None),
             ("<MENU Shop,|*|>", ("heading", "Shop")),
             ("<ITEM Home | Start,|index.html|>", ("item", "Home | Start", "index.html")),
             ("<ITEM Café & Bistro,|cafe.html|>", ("item", "Café & Bistro", "cafe.html")),
             ("<ITEM Prices & Offers,|prices.html|>", ("item", "Prices & Offers", "prices.html")),
             ("<MENU Price list,|prices/list.html|>",
              ("large", "Price list", "prices/list.html")),
             ("<SHOW URL=news.html|Latest news>", ("item", "Latest news", "news.html")),
             ("<SHOW URL=next.html|Next ->>", ("item", "Next ->", "next.html")),
             ("<item Contact,|contact.html|>", ("item", "Contact", "contact.html")),
             ("</MENU>", ("end",)),
         ]),
    dict(name="verein-utf8.txt", encoding="utf-8", newline="\r\n", header=PLAIN, options=[],
         lines=[
             ("<MENU Sportverein,|*|>", ("heading", "Sportverein")),
             ("<ITEM Mannschaften,|teams.htm|>", ("item", "Mannschaften", "teams.htm")),
             ("<ITEM Trainingszeiten für Kinder,|kinder.htm|>",
              ("item", "Trainingszeiten für Kinder", "kinder.htm")),
             ("</MENU>", ("end",)),
         ]),
    dict(name="verein-ansi.txt", encoding="cp1252", newline="\r\n", header=UTF8, options=[],
         lines=[
             ("<MENU Verein,|*|>", ("heading", "Verein")),
             ("<ITEM Größen,|groessen.htm|>", ("item", "Größen", "groessen.htm")),
             ("<ITEM Termine,|termine.htm|>", ("item", "Termine", "termine.htm")),
             ("</MENU>", ("end",)),
         ]),
    dict(name="frames.txt", encoding="cp1252", newline="\r\n", header=PLAIN,
         options=["--target", "main"],
         lines=[
             ("<MENU Stadt Neuburg,|*|>", ("heading", "Stadt Neuburg")),
             ("<MENU Rathaus,|rathaus/index.htm|>", ("heading", "Rathaus")),
             ("<ITEM Öffnungszeiten,|rathaus/zeiten.htm|>",
              ("item", "Öffnungszeiten", "rathaus/zeiten.htm")),
             ("<ITEM Bürgerbüro,|rathaus/buero.htm|_blank|>",
              ("item", "Bürgerbüro", "rathaus/buero.htm", "_blank")),
             ("</MENU>", ("end",)),
             ("<ITEM Veranstaltungen,|termine.htm|>", ("item", "Veranstaltungen", "termine.htm")),
             ("<MENU Kanzlei Schmidt, Berger & Partner,|*|>",
              ("heading", "Kanzlei Schmidt, Berger & Partner")),
             ("<ITEM Kontakt,|kanzlei.htm|>", ("item", "Kontakt", "kanzlei.htm")),
             ("</MENU>", ("end",)),
             ("</MENU>", ("end",)),
         ]),
    # Markup and references on purpose, accepted as such.
    dict(name="markup.txt", encoding="cp1252", newline="\r\n", header=PLAIN,
         options=["--ignore=TV101,TV102"],
         lines=[
             ("<MENU Aktuelles,|*|>", ("heading", "Aktuelles")),
             ("<ITEM <B>Neu</B>: Termine,|termine.htm|>", ("item", "Neu: Termine", "termine.htm")),
             ("<ITEM Gr&uuml;&szlig;e,|gruss.htm|>", ("item", "Grüße", "gruss.htm")),
             ("<ITEM Seite&nbsp;2,|seite2.htm|>", ("item", "Seite\xa02", "seite2.htm")),
             ("<!-- <ITEM Alte Seite,|alt.htm|> -->", None),
             ("rem <ITEM Archiv,|archiv.htm|>", None),
             ("</MENU>", ("end",)),
         ]),
    dict(name="notepad-unicode.txt", encoding="utf-16", newline="\r\n", header=PLAIN, options=[],
         lines=[
             ("<MENU Start,|*|>", ("heading", "Start")),
             ("<ITEM Home,|index.htm|>", ("item", "Home", "index.htm")),
             ("</MENU>", ("end",)),
         ]),
    dict(name="english.txt", encoding="cp1252", newline="\n", header=PLAIN, options=[],
         lines=[
             ("<MENU Company,|*|>", ("heading", "Company")),
             ("<ITEM About us,|about.html|>", ("item", "About us", "about.html")),
             ("<ITEM Jobs, Careers,|jobs.html|>", ("item", "Jobs, Careers", "jobs.html")),
             ("<SHOW URL=team.html|Our team>", ("item", "Our team", "team.html")),
             ("Products,|products.html|", ("item", "Products", "products.html")),
             ("</MENU>", ("end",)),
         ]),
]


def shown_entries(lines):
    """The entries the page's data lines show, ends as the line of the heading they close."""
    entries = []
    open_headings = []
    for number, line in enumerate(lines, 1):
        if line == "":
            entries.append(None)
        elif line == "</UL>":
            entries.append(("end", open_headings.pop() if open_headings else None))
        elif m := re.fullmatch(r"<BR><FONT SIZE=\+2>(.*)</FONT><UL>", line):
            entries.append(("heading", text(m[1])))
            open_headings.append(number)
        elif m := re.fullmatch(r'<LI>(<FONT SIZE=\+2>)?<A HREF="([^"]*)"(?: TARGET="([^"]*)")?>'
                               r'(.*)</A>(</FONT>)?</LI>', line):
            entries.append(("large" if m[1] else "item", text(m[4]), html.unescape(m[2]), m[3]))
        else:
            entries.append(("unreadable", line))
    return entries


def text(markup):
    return html.unescape(re.sub(r"<[^>]*>", "", markup))


def meant_entries(rows, frame):
    entries = []
    open_headings = []
    for number, (_, meant) in enumerate(rows, 1):
        if meant and meant[0] == "end":
            entries.append(("end", open_headings.pop() if open_headings else None))
        elif meant and meant[0] in ("item", "large"):
            entries.append(meant if len(meant) == 4 else (*meant, frame))
        else:
            entries.append(meant)
            if meant and meant[0] == "heading":
                open_headings.append(number)
    return entries


def main():
    work = tempfile.mkdtemp(prefix="tarvanel-menus-")
    failures = []
    judged = 0
    try:
        for case in T:
            data = os.path.join(work, case["name"])
            page = data + ".htm"
            header = os.path.join(work, "head.txt")
            with open(header, "wb") as f:
                f.write(case["header"].encode("ascii"))
            footer = os.path.join(work, "foot.txt")
            with open(footer, "wb") as f:
                f.write(FOOT.encode("ascii"))
            body = case["newline"].join(line for line, _ in case["lines"])
            with open(data, "wb") as f:
                f.write(body.encode(case["encoding"]))
            common = ["--header", header, "--footer", footer]
            options = case["options"]
            frame = options[options.index("--target") + 1] if "--target" in options else None
            subprocess.run([cli, *common, *(["--target", frame] if frame else []), data, page],
                           check=True, timeout=60)
            checked = subprocess.run([cli, *common, *options, "--check", data],
                                     capture_output=True, timeout=60)
            if checked.returncode == 2:
                failures.append(f"{case['name']}: {checked.stderr!r}")
                continue
            # The findings by line: their severities, and the lines they name.
            severities = {}
            for finding in checked.stdout.decode("utf-8", "replace").splitlines():
                m = re.match(r".*?:(\d+):\d+: (\w+): (.*)$", finding)
                if not m:
                    continue
                for line in [int(m[1])] + [int(n) for n in re.findall(r"line (\d+)", m[3])]:
                    severities.setdefault(line, []).append((m[2], finding))
            with open(page, "rb") as f:
                raw = f.read()
            charset = "utf-8" if "utf-8" in case["header"] else "cp1252"
            page_lines = raw.decode(charset, "replace").split("\r\n")
            start = page_lines.index("<UL>") + 1
            end = len(page_lines) - 1 - page_lines[::-1].index("</UL>")
            shown = shown_entries(page_lines[start:end])
            meant = meant_entries(case["lines"], frame)
            for number, want in enumerate(meant, 1):
                got = shown[number - 1] if number <= len(shown) else "not in the page"
                found = severities.get(number, [])
                serious = [f for s, f in found if s in ("warning", "error")]
                # A line the page never reached is told by the finding that ends the data.
                cut = any(re.search(r"\[TV03[01]\]", f) for fs in severities.values()
                          for _, f in fs if int(re.match(r".*?:(\d+):", f)[1]) <= number)
                judged += 1
                if got != want and not serious and not (got == "not in the page" and cut):
                    failures.append(f"{case['name']}:{number}: shows {got}, meant {want}, "
                                    f"found {[f for _, f in found]}")
                elif got == want and serious:
                    failures.append(f"{case['name']}:{number}: shows as meant, but {serious}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{judged} lines of {len(T)} realistic data files judged: {len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
