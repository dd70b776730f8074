#!/usr/bin/env python3
"""--check's formats read by the clients that read them, on generated data files.

A seeded generator writes data files (names with blanks and umlauts, Windows-1252 and
UTF-8 bytes, every rule's trouble among plain entries) and a header that draws findings
about the page. Then:
  - gcc: Vim, with its default 'errorformat', reads the findings into its quickfix list
    (vim -es, :cgetfile, getqflist()): every finding with a line must be a valid entry
    with its file, line and column, every other one an entry too;
  - json: every line is one JSON object with the fields named, the same finding as the
    gcc line in the same place;
  - sarif: one JSON document whose results are the same findings, with the rule table;
    Microsoft's SARIF multitool, where its path is given, validates it with no error.
Every placed finding must also point at the bytes its rule is about (a '<' for markup,
a ',' where a label is cut, ...), read from the data file itself.

check_formats.py VESKADEL-CLI [SARIF-MULTITOOL]
  FORMATS_SEED (1) and FORMATS_FILES (40) set the data.
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

cli = os.path.abspath(sys.argv[1])
multitool = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
seed = int(os.environ.get("FORMATS_SEED", "1"))
count = int(os.environ.get("FORMATS_FILES", "40"))
failures = []


def fail(what):
    failures.append(what)
    if len(failures) <= 20:
        print("FAIL:", what)


# Bytes at a finding's column, by its rule: what the finding is about.
POINTS_AT = {
    "TV014": b"<", "TV015": b"</MENU>", "TV020": b",", "TV021": b"|", "TV022": b">",
    "TV101": b"&", "TV102": b"<", "TV103": b"&", "TV104": b'"',
}

plain = ["Home", "Kontakt", "Über uns".encode("cp1252").decode("latin1"), "Café", "News",
         "index.htm", "a.htm", "x", "Preise 2024"]
trouble = ["&copy", "a<b", "<i>", '"', "&amp;", "R&D", "\xe9", "\xc3\xbc", "\t", "|", ">",
           ", Peter", "\x81"]


def piece(g):
    return "".join(g.choice(plain) if g.random() < 0.8 else g.choice(trouble)
                   for _ in range(1 + g.randrange(3)))


def data_line(g):
    shapes = [
        lambda: f"<ITEM {piece(g)},|{piece(g)}|>",
        lambda: f"<MENU {piece(g)},|*|>",
        lambda: f"<MENU {piece(g)},|{piece(g)}|>",
        lambda: f"<SHOW URL={piece(g)}|{piece(g)}>",
        lambda: "</MENU>",
        lambda: "",
        lambda: "   ",
        lambda: "# " + piece(g),
        lambda: "// <ITEM " + piece(g) + ",|alt.htm|>",
        lambda: "<item " + piece(g) + ",|a.htm|>",
        lambda: f"<ITEM {piece(g)}, {piece(g)},|{piece(g)}|>",
        lambda: f"<ITEM {piece(g)} | {piece(g)},|{piece(g)}|>",
        lambda: f"<ITEM {piece(g)},|{piece(g)}|,_top>",
        lambda: f"<SHOW URL={piece(g)}|{piece(g)} ->>",
        lambda: piece(g),
        lambda: "\x1a",
    ]
    return g.choice(shapes)()


def run(args, out):
    with open(out, "wb") as f:
        return subprocess.run([cli, *args], stdout=f, stderr=subprocess.PIPE, timeout=60).returncode


def gcc_findings(text, names):
    """The gcc lines as (file, line, column, rest), the file being one of names."""
    found = []
    for line in text.split(b"\n")[:-1]:
        name = next((n for n in names if line.startswith(n + b":")), None)
        if name is None:
            fail(f"gcc line of no file: {line!r}")
            continue
        rest = line[len(name) + 1:]
        m = re.match(rb"(\d+):(?:(\d+):)? (.*)$", rest)
        found.append((name, int(m[1]), int(m[2] or 0), m[3]) if m else (name, 0, 0, rest[1:]))
    return found


def main():
    g = random.Random(seed)
    work = tempfile.mkdtemp(prefix="tarvanel-formats-")
    try:
        os.chdir(work)
        with open("head.txt", "wb") as f:
            f.write("<HTML><HEAD><TITLE>Übersicht</TITLE></HEAD><BODY>\n".encode("utf-8"))
        names = []
        for i in range(count):
            name = (f"nav {i}.txt" if i % 3 else f"nav-ü{i}.txt").encode("utf-8")
            lines = [data_line(g) for _ in range(1 + g.randrange(30))]
            data = "\r\n".join(lines).encode("latin1")
            if i % 7 == 0:
                data += b"\x00tail"
            with open(name, "wb") as f:
                f.write(data)
            names.append(name)
        files = [n.decode("utf-8") for n in names]
        common = ["--no-settings", "--header", "head.txt", "--footer", "/dev/null",
                  "--fail-on=never", "--check"]
        for fmt in ("gcc", "json", "sarif"):
            status = run([f"--format={fmt}", *common, *files], f"out.{fmt}")
            if status != 0:
                fail(f"--format={fmt} exited {status}")
        with open("out.gcc", "rb") as f:
            gcc = gcc_findings(f.read(), names)
        if not any(line > 0 for _, line, _, _ in gcc):
            fail("no finding with a line to judge")
        contents = {}
        for name in names:
            with open(name, "rb") as f:
                text = f.read().split(b"\x00")[0]
            contents[name] = re.split(rb"\r\n|\r|\n", text)

        # The bytes each finding points at.
        for name, line, column, rest in gcc:
            code = re.search(rb"\[(TV\d+)\]$", rest)
            if not code:
                fail(f"gcc line without a code: {rest!r}")
                continue
            want = POINTS_AT.get(code[1].decode())
            if want and line > 0:
                got = contents[name][line - 1][column - 1:column - 1 + len(want)]
                if got != want:
                    fail(f"{name.decode()}:{line}:{column} {code[1].decode()} points at {got!r}")

        # Vim's quickfix list, read with its default errorformat.
        vim = shutil.which("vim.basic") or shutil.which("vim")
        if vim is None:
            print("SKIP: vim is not installed")
            return 77
        subprocess.run([vim, "-es", "-u", "NONE", "-i", "NONE", "-N", "-c", "set errorformat&",
                        "-c", "cgetfile out.gcc",
                        "-c", "call writefile([json_encode(map(getqflist(), "
                              "{_, e -> extend(e, {'name': bufname(e.bufnr)})}))], 'qf.json')",
                        "-c", "qa!"], check=False, timeout=60, stdin=subprocess.DEVNULL)
        with open("qf.json", encoding="utf-8", errors="surrogateescape") as f:
            quickfix = json.load(f)
        if len(quickfix) != len(gcc):
            fail(f"Vim read {len(quickfix)} entries of {len(gcc)} findings")
        # Each place as the JSON lines give it, where they can be read.
        places = []
        with open("out.json", "rb") as f:
            for row in f.read().split(b"\n")[:-1]:
                try:
                    o = json.loads(row.decode("utf-8"))
                    places.append((o.get("line", 0), o.get("column", 0)))
                except (UnicodeDecodeError, ValueError):
                    places.append(None)
        for i, (entry, (name, line, column, rest)) in enumerate(zip(quickfix, gcc)):
            if i < len(places) and places[i] is not None:
                line, column = places[i]
            if line == 0:
                continue
            got = (entry["valid"], entry["name"].encode("utf-8", "surrogateescape"),
                   entry["lnum"], entry["col"])
            if got != (1, name, line, column):
                fail(f"Vim read {got} for {(name, line, column)}")

        # JSON Lines.
        with open("out.json", "rb") as f:
            rows = f.read().split(b"\n")[:-1]
        if len(rows) != len(gcc):
            fail(f"{len(rows)} JSON lines for {len(gcc)} findings")
        for row, (name, line, column, rest) in zip(rows, gcc):
            try:
                o = json.loads(row.decode("utf-8"))
            except (UnicodeDecodeError, ValueError) as e:
                fail(f"not a JSON line: {row!r}: {e}")
                continue
            m = re.match(rb"(error|warning|note): (.*) \[(TV\d+)\]$", rest)
            if not m:
                fail(f"not a gcc finding: {rest!r}")
                continue
            expected = {"file": name.decode("utf-8"), "severity": m[1].decode(),
                        "code": m[3].decode()}
            if line > 0:
                expected.update(line=line, column=column)
            if {k: o.get(k) for k in expected} != expected or (line > 0) != ("endColumn" in o):
                fail(f"JSON {o} for {expected}")
            elif line > 0 and o["endColumn"] < o["column"]:
                fail(f"JSON ends before it starts: {o}")
            try:
                if o["message"] != m[2].decode("utf-8"):
                    fail(f"JSON message {o['message']!r} for {m[2]!r}")
            except UnicodeDecodeError:
                pass  # the message quotes bytes that are not UTF-8: written as \xNN

        # SARIF.
        try:
            with open("out.sarif", encoding="utf-8") as f:
                log = json.load(f)
            run0 = log["runs"][0]
            rules = [r["id"] for r in run0["tool"]["driver"]["rules"]]
            results = run0["results"]
            if log["version"] != "2.1.0" or len(results) != len(gcc):
                fail(f"SARIF {log['version']} with {len(results)} results for {len(gcc)}")
            for result, (name, line, column, rest) in zip(results, gcc):
                code = re.search(rb"\[(TV\d+)\]$", rest)[1].decode()
                region = result["locations"][0]["physicalLocation"].get("region", {})
                if (result["ruleId"], rules[result["ruleIndex"]],
                        region.get("startLine", 0), region.get("startColumn", 0)) != \
                        (code, code, line, column):
                    fail(f"SARIF {result} for {(name, line, column, code)}")
        except (ValueError, KeyError, IndexError, TypeError) as e:
            fail(f"not a SARIF log: {e!r}")
        if multitool:
            tool = multitool
            if not os.path.isfile(tool):
                print(f"SKIP: the SARIF multitool is not installed ({multitool}: npm ci in "
                      "tests/browser)")
                return 77
            if not os.access(tool, os.X_OK):
                # npm leaves it as the package holds it where install scripts are not run.
                tool = os.path.join(work, "Sarif.Multitool")
                shutil.copy(multitool, tool)
                os.chmod(tool, 0o755)
            result = subprocess.run([tool, "validate", "out.sarif", "-o", "checked.sarif",
                                     "--log", "ForceOverwrite"], capture_output=True, text=True,
                                    timeout=120)
            print("\n".join(l for l in result.stdout.splitlines() if " error " in l))
            with open("checked.sarif", encoding="utf-8") as f:
                checked = json.load(f)["runs"][0]
            levels = {r["id"]: r.get("defaultConfiguration", {}).get("level", "warning")
                      for r in checked["tool"]["driver"].get("rules", [])}
            errors = [r for r in checked.get("results", [])
                      if r.get("level", levels.get(r["ruleId"], "warning")) == "error"]
            if result.returncode != 0 or errors:
                fail(f"the SARIF multitool found {len(errors)} errors, exit {result.returncode}")
        print(f"{len(gcc)} findings in {count} files (seed {seed}) read by "
              f"{'the SARIF multitool' if multitool else 'Vim, a JSON and a SARIF reader'}: "
              f"{len(failures)} failures")
        return 1 if failures else 0
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


sys.exit(main())
