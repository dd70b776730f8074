"""Judges whether a failure message reads in one language, by Debian's hunspell
dictionaries rather than by our own table.

A failure reads "Datei NAME kann nicht geöffnet werden" or "... erstellt werden" (German
in every language) and a reason in the user's language. Under German every word of the
whole message must be a German word, and the reason must hold one word that is not
English; under English every word of the reason must be English and one of them not
German. Words that both dictionaries know ("a", "in", "Link", "Name", "die") thus never
decide alone which language a reason is in.
"""

import os
import re
import shutil
import subprocess

DICTIONARIES = {"de": "de_DE", "en": "en_US"}
LOCALES = {"de": "de_DE.UTF-8", "en": "en_US.UTF-8"}
NAMES = {"de": "German", "en": "English"}
FRAME = re.compile(r"^Datei (?P<name>.+) kann nicht (?:geöffnet|erstellt) werden$")


def unknown_words(text, language):
    """The words of text that the language's dictionary does not know."""
    done = subprocess.run(["hunspell", "-d", DICTIONARIES[language], "-i", "UTF-8", "-l"],
                          input=text.encode(), capture_output=True, check=True, timeout=60)
    return done.stdout.decode().split()


def _missing_tools():
    if shutil.which("hunspell") is None:
        return "hunspell is not installed (apt-get install hunspell)"
    for language, dictionary in DICTIONARIES.items():
        done = subprocess.run(["hunspell", "-d", dictionary, "-l"], input=b"",
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            return (f"hunspell has no dictionary {dictionary} "
                    f"(apt-get install hunspell-{dictionary.lower().replace('_', '-')})")
    return None


def _missing_locale():
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True,
                               check=True).stdout.split()
    normal = {name.lower().replace("utf-8", "utf8") for name in installed}
    for name in LOCALES.values():
        if name.lower().replace("utf-8", "utf8") not in normal:
            return f"the locale {name} is not installed (locale-gen)"
    return None


def skip_unless_ready():
    """Exits 77, saying why, where hunspell, its dictionaries or the locales are missing."""
    why = _missing_tools() or _missing_locale()
    if why:
        print(f"SKIP: {why}")
        raise SystemExit(77)


def verdict(language, name, frame, reason):
    """What is wrong with a failure shown as frame (with name in it) and reason under
    language ("de" or "en"), or None where it reads wholly in that language."""
    match = FRAME.match(frame)
    if match is None:
        return f"the frame {frame!r} is not the failure's frame"
    if match.group("name") != name:
        return f"the frame names {match.group('name')!r}, not {name!r}"
    if not reason.strip():
        return "there is no reason"
    # Under English the frame stays German by design, and only the reason is judged. The
    # name is the test's own choice, not a word of the message.
    judged = frame.replace(name, " ") + " " + reason if language == "de" else reason
    foreign = unknown_words(judged, language)
    if foreign:
        return f"not {NAMES[language]}: {' '.join(foreign)}"
    other = "en" if language == "de" else "de"
    if not unknown_words(reason, other):
        return f"every word of the reason is {NAMES[other]} too"
    return None


def judge(rows):
    """Prints each row (case, language, name, frame, reason) with its verdict; returns
    how many failed."""
    failed = 0
    for case, language, name, frame, reason in rows:
        wrong = verdict(language, name, frame, reason)
        failed += wrong is not None
        mark = "ok  " if wrong is None else "FAIL"
        print(f"{mark} {language} {case}: {frame} | {reason}"
              + ("" if wrong is None else f"\n     {wrong}"), flush=True)
    return failed


def environment(language, **more):
    """The environment to run a program in under language, with nothing else choosing
    its messages."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("LC_") and key not in ("LANG",)}
    env["LC_ALL"] = LOCALES[language]
    env.update(more)
    return env
