#!/usr/bin/env python3
"""The window's failures, as it reports them (the text and the reason under "Details"),
under LC_ALL=de_DE.UTF-8 and LC_ALL=en_US.UTF-8, judged by hunspell's German and English
dictionaries as veskadel-cli's are (tests/cli/languages_test.py).

    languages_test.py UI_TESTS

UI_TESTS is the window's test program; its reportsEachFailureWithItsReason writes each
case's report. As root it runs once more as an ordinary user (setpriv), for the cases
that only such a user meets. Exits 77 where hunspell, its dictionaries or the locales are
missing.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import language_judge  # noqa: E402

NOBODY = 65534


def reports(ui_tests, language, folder, nobody):
    """Each case's report in language, as (case, name, text, details)."""
    record = os.path.join(folder, f"{language}-{'nobody' if nobody else 'self'}.json")
    open(record, "w").close()
    user = []
    env = language_judge.environment(language, TARVANEL_WINDOW_FAILURES=record,
                                     QT_QPA_PLATFORM="offscreen")
    if nobody:
        os.chown(record, NOBODY, -1)
        user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        env.pop("XDG_RUNTIME_DIR", None)
        env["HOME"] = folder
    done = subprocess.run([*user, ui_tests, "reportsEachFailureWithItsReason"], env=env,
                          capture_output=True, text=True, timeout=240)
    print(done.stdout, end="")
    if done.returncode != 0:
        print(done.stderr, end="")
        raise SystemExit(f"FAIL: the window's test ended with {done.returncode}")
    with open(record, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines]


def main():
    ui_tests = os.path.abspath(sys.argv[1])
    language_judge.skip_unless_ready()
    users = [False]
    if os.geteuid() == 0:
        if shutil.which("setpriv"):
            users.append(True)
        else:
            print("skipped the cases of an ordinary user: running as root without setpriv")
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        for language in ("de", "en"):
            for nobody in users:
                for shown in reports(ui_tests, language, folder, nobody):
                    case = shown["case"] + (" (as an ordinary user)" if nobody else "")
                    rows.append((case, language, shown["name"], shown["text"].removesuffix("."),
                                 shown["details"]))
    failed = language_judge.judge(rows)
    if not rows:
        print("FAIL: the window reported no failure")
        return 1
    print(f"{len(rows) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
