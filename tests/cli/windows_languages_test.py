#!/usr/bin/env python3
"""The Windows veskadel-cli's failures under Wine, with Wine's display language German
(LANG=de_DE.UTF-8) and English (LANG=en_US.UTF-8), judged by hunspell as the Linux
converter's are (languages_test.py). The reasons of the system are Wine's FormatMessage
texts, from its own message tables.

    windows_languages_test.py VESKADEL_CLI_EXE

Wine's prefix and settings come from the environment (WINEPREFIX, WINEDEBUG, ...).
Exits 77 where wine, hunspell, its dictionaries or the locales are missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import language_judge  # noqa: E402

PREFIX = "veskadel-cli: "
# The console's code page, in which the converter writes its messages to a pipe.
OEM = {"de": "cp850", "en": "cp437"}

CASES = [
    ("missing data file", "fehlt.txt", ["--no-settings", "fehlt.txt", "seite.htm"]),
    ("a folder as the data", "ordner", ["--no-settings", "ordner", "seite.htm"]),
    ("a folder as the page", "ordner", ["--no-settings", "nav.txt", "ordner"]),
    ("a page in a missing folder", "fehlt/seite.htm", ["--no-settings", "nav.txt",
                                                        "fehlt/seite.htm"]),
    ("the device AUX as the page", "AUX", ["--no-settings", "nav.txt", "AUX"]),
    ("the device CON.htm as the page", "CON.htm", ["--no-settings", "nav.txt", "CON.htm"]),
    ("a read-only page", "offen.htm", ["--no-settings", "nav.txt", "offen.htm"]),
    ("the settings file as the page", "s.ini", ["--settings", "s.ini", "nav.txt", "s.ini"]),
]


def main():
    cli = os.path.abspath(sys.argv[1])
    if shutil.which("wine") is None:
        print("SKIP: wine is not installed")
        return 77
    language_judge.skip_unless_ready()
    rows, broken = [], []
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                 "examples", "navigation.txt"), os.path.join(folder, "nav.txt"))
        os.mkdir(os.path.join(folder, "ordner"))
        with open(os.path.join(folder, "s.ini"), "w") as settings:
            settings.write("[header]\n<HTML>\n[/header]\n")
        page = os.path.join(folder, "offen.htm")
        with open(page, "w") as old:
            old.write("alt\n")
        # Wine shows a file that nobody may write as read-only.
        os.chmod(page, 0o444)
        for language in ("de", "en"):
            env = language_judge.environment(language, LANG=language_judge.LOCALES[language])
            for case, name, arguments in CASES:
                done = subprocess.run(["wine", cli, *arguments], cwd=folder, env=env,
                                      capture_output=True, timeout=120)
                message = done.stderr.decode(OEM[language]).replace("\r\n", "\n")
                lines = [line for line in message.splitlines() if line.startswith(PREFIX)]
                if done.returncode != 1 or len(lines) != 1:
                    broken.append(f"{language} {case}: exit {done.returncode}, {message!r}")
                    continue
                frame, _, reason = lines[0][len(PREFIX):].partition(": ")
                rows.append((case, language, name, frame, reason))
    failed = language_judge.judge(rows)
    for line in broken:
        print(f"FAIL {line}")
    print("skipped the data file held by another writer: a lock taken outside Wine does not "
          "hold a Windows program back")
    print(f"{len(rows) - failed} passed, {failed + len(broken)} failed")
    return 1 if failed or broken else 0


if __name__ == "__main__":
    sys.exit(main())
