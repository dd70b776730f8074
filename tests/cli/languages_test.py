#!/usr/bin/env python3
"""veskadel-cli's failures, each under LC_ALL=de_DE.UTF-8 and LC_ALL=en_US.UTF-8, judged
by hunspell's German and English dictionaries: under German the whole message reads
German, under English its reason reads English.

    languages_test.py VESKADEL_CLI

Exits 77 where hunspell, its dictionaries or the locales are missing.
"""

import os
import select
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import language_judge  # noqa: E402

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
PREFIX = "veskadel-cli: "


def run(cli, language, arguments, folder, user=(), timeout=30):
    return subprocess.run([*user, cli, *arguments], cwd=folder, capture_output=True,
                          env=language_judge.environment(language), timeout=timeout)


def failure(done):
    """The frame and the reason of a failed run's message."""
    message = done.stderr.decode()
    if done.returncode != 1 or not message.startswith(PREFIX) or message.count("\n") != 1:
        return None, f"exit {done.returncode}, {message!r}"
    frame, _, reason = message[len(PREFIX):].rstrip("\n").partition(": ")
    return frame, reason


def big_data(path):
    # A page larger than a pipe holds, so that its writer waits for the reader.
    with open(path, "w") as data:
        for n in range(20000):
            data.write(f"<ITEM Eintrag {n},|seite-{n}.html|>\n")


def two_writers(cli, language, folder):
    """Two converters writing one FIFO at once: the second is refused."""
    fifo = os.path.join(folder, "seite.htm")
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    first = subprocess.Popen([cli, "--no-settings", "gross.txt", "seite.htm"], cwd=folder,
                             env=language_judge.environment(language),
                             stderr=subprocess.DEVNULL)
    try:
        # Data in the pipe: the first writer holds it.
        if not select.select([reader], [], [], 30)[0]:
            raise RuntimeError("the first converter wrote nothing into the pipe")
        return run(cli, language, ["--no-settings", "nav.txt", "seite.htm"], folder)
    finally:
        os.set_blocking(reader, True)
        while os.read(reader, 1 << 16):
            pass
        os.close(reader)
        first.wait(30)
        os.unlink(fifo)


def held_data(cli, language, folder):
    """The data file held with an exclusive flock by another process while it writes."""
    holder = subprocess.Popen(["flock", "--exclusive", "nav.txt", "sh", "-c",
                               "echo held; read line"], cwd=folder, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    try:
        if holder.stdout.readline() != b"held\n":
            raise RuntimeError("flock did not take the lock")
        return run(cli, language, ["--no-settings", "nav.txt", "seite.htm"], folder)
    finally:
        holder.stdin.close()
        holder.wait(30)


def as_nobody(cli, language, folder, page, prepare):
    """The converter run by an ordinary user: as root through setpriv, on a copy that user
    may read and run; otherwise as the user running the test."""
    if os.geteuid() != 0:
        prepare(folder, os.getuid())
        return run(cli, language, ["--no-settings", "nav.txt", page], folder)
    if shutil.which("setpriv") is None:
        return None
    own = os.path.join(folder, "cli")
    shutil.copy(cli, own)
    os.chmod(own, 0o755)
    os.chmod(os.path.join(folder, "nav.txt"), 0o644)
    prepare(folder, 65534)
    return run(own, language, ["--no-settings", "nav.txt", page], folder, user=NOBODY)


def closed_folder(folder, user):
    closed = os.path.join(folder, "zu")
    os.mkdir(closed)
    os.chown(closed, user, -1)
    os.chmod(closed, 0o555)


def read_only_page(folder, user):
    page = os.path.join(folder, "offen", "seite.htm")
    os.mkdir(os.path.dirname(page))
    with open(page, "w") as old:
        old.write("alt\n")
    os.chmod(page, 0o444)
    for path in (page, os.path.dirname(page)):
        os.chown(path, user, -1)


def block_device():
    # A loop device, as every Linux machine has; written only as root, who could.
    for name in sorted(os.listdir("/dev")):
        path = os.path.join("/dev", name)
        if name.startswith("loop") and stat.S_ISBLK(os.stat(path).st_mode):
            return path
    return None


def cases(cli, language, folder):
    """Each failure: its case, the name it shows and the run (None where it cannot be
    made here, with the reason)."""
    yield "missing data file", "fehlt.txt", run(cli, language, ["--no-settings", "fehlt.txt",
                                                                 "seite.htm"], folder)
    yield "a folder as the data", "ordner", run(cli, language, ["--no-settings", "ordner",
                                                                "seite.htm"], folder)
    yield "a folder as the page", "ordner", run(cli, language, ["--no-settings", "nav.txt",
                                                                "ordner"], folder)
    yield "a dangling link as the page", "weg.htm", run(cli, language, ["--no-settings",
                                                                        "nav.txt", "weg.htm"],
                                                        folder)
    device = block_device()
    yield ("a block device as the page", device or "",
           run(cli, language, ["--no-settings", "nav.txt", device], folder) if device else
           "no block device /dev/loop*")
    os.mkfifo(os.path.join(folder, "leser.htm"))
    yield "a FIFO with no reader as the page", "leser.htm", run(
        cli, language, ["--no-settings", "nav.txt", "leser.htm"], folder)
    os.unlink(os.path.join(folder, "leser.htm"))
    yield "two converters writing one FIFO", "seite.htm", two_writers(cli, language, folder)
    nobody = os.geteuid() != 0 or shutil.which("setpriv") is not None
    yield ("a page in a folder the user may not write", "zu/seite.htm",
           as_nobody(cli, language, folder, "zu/seite.htm", closed_folder) if nobody else
           "running as root without setpriv")
    yield ("a page of mode 0444", "offen/seite.htm",
           as_nobody(cli, language, folder, "offen/seite.htm", read_only_page) if nobody else
           "running as root without setpriv")
    yield "the data file held by another writer", "nav.txt", held_data(cli, language, folder)
    yield "the settings file as the page", "s.ini", run(
        cli, language, ["--settings", "s.ini", "nav.txt", "s.ini"], folder)


def main():
    cli = os.path.abspath(sys.argv[1])
    language_judge.skip_unless_ready()
    rows, broken, skipped = [], [], []
    for language in ("de", "en"):
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                     "examples", "navigation.txt"),
                        os.path.join(folder, "nav.txt"))
            big_data(os.path.join(folder, "gross.txt"))
            with open(os.path.join(folder, "s.ini"), "w") as settings:
                settings.write("[header]\n<HTML>\n[/header]\n[footer]\n</HTML>\n[/footer]\n")
            os.mkdir(os.path.join(folder, "ordner"))
            os.symlink("nirgends/seite.htm", os.path.join(folder, "weg.htm"))
            for case, name, done in cases(cli, language, folder):
                if isinstance(done, str):
                    skipped.append(f"{case}: {done}")
                    continue
                frame, reason = failure(done)
                if frame is None:
                    broken.append(f"{language} {case}: did not fail as expected: {reason}")
                else:
                    rows.append((case, language, name, frame, reason))
    failed = language_judge.judge(rows)
    for line in skipped:
        print(f"skipped {line}")
    for line in broken:
        print(f"FAIL {line}")
    print(f"{len(rows) - failed} passed, {failed + len(broken)} failed")
    return 1 if failed or broken else 0


if __name__ == "__main__":
    sys.exit(main())
