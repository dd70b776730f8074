"""Works the real window on Wayland by keyboard alone, the keys pressed through the
compositor's virtual keyboard (wtype) and the window read through AT-SPI: both file
dialogs (Ctrl+O, Ctrl+S), a typed header line, Ctrl+Return twice with the focus read after
each run (what is typed next must land in the header), a link opened with Return through
a stand-in xdg-open, two copied from their popups with Menu and Shift+F10, and Ctrl+Q.

Usage: wayland_drive.py WORKFOLDER (the window runs there)"""
import os
import subprocess
import sys
import time

import pyatspi

from atspi_window import application, nodes, wait_for

work = sys.argv[1]


def fail(what):
    print("FAIL:", what)
    sys.exit(1)


def press(*keys):
    """Presses each key, a keysym with its modifiers before it: "ctrl+Return"."""
    for key in keys:
        *modifiers, name = key.split("+")
        command = ["wtype"]
        for modifier in modifiers:
            command += ["-M", modifier]
        command += ["-k", name]
        for modifier in reversed(modifiers):
            command += ["-m", modifier]
        subprocess.run(command, check=True, timeout=10)
        time.sleep(0.15)


def type_text(text):
    subprocess.run(["wtype", "-d", "10", "--", text], check=True, timeout=20)
    time.sleep(0.3)


def clipboard():
    return subprocess.run(["wl-paste", "--no-newline"], capture_output=True, text=True,
                          timeout=10).stdout


app = wait_for(application, "the window never showed on the accessibility bus")
window = wait_for(lambda: [n for n in app if n is not None and n.name == "Tarvanel"],
                  "no top-level window named Tarvanel")[0]
children = [c for c in window if c is not None]


def named(name):
    found = [c for c in children if c.name == name and c.getRoleName() != "label"]
    if len(found) != 1:
        fail(f"no one control named {name!r}")
    return found[0]


def focused():
    return [c.name for c in children if c.getState().contains(pyatspi.STATE_FOCUSED)]


def text_of(name):
    return named(name).queryText().getText(0, -1)


def others():
    """The program's windows besides its own: dialogs, message boxes, popups."""
    return [top for top in app if top is not None and top.name != "Tarvanel"]


def answer(what, keys, text=None):
    """Presses keys in the window, types text into the window that opens and presses
    Return there; waits for it to close and gives back what it said."""
    press(keys)
    box = wait_for(others, f"{keys} opened no {what}", 15)[0]
    said = [n.name for n in nodes(box) if n.getRoleName() == "label"]
    time.sleep(0.5)
    if text is not None:
        type_text(text)
    press("Return")
    wait_for(lambda: not others(), f"the {what} stayed open", 15)
    return said


# The compositor hands a new window the keyboard; the window puts it in the data field.
wait_for(lambda: focused() == ["TreeNav datafile"], "the data field has no focus at the start")
answer("open dialog", "ctrl+o", os.path.join(work, "nav.txt"))
answer("save dialog", "ctrl+s", os.path.join(work, "page"))
print("chosen:", text_of("TreeNav datafile"), text_of("HTML outputfile"))
if text_of("TreeNav datafile") != os.path.join(work, "nav.txt"):
    fail("the open dialog did not fill in the data file")
if text_of("HTML outputfile") != os.path.join(work, "page.htm"):
    fail("the save dialog did not fill in the output file")

# Data file, output file, Target; the frame name is greyed out, so the header is next.
press("Tab", "Tab", "Tab")
wait_for(lambda: focused() == ["HTML header"], "three Tabs from the data field did not reach the header", 5)
press("ctrl+End", "Return")
type_text("<P>Grüße Ω</P>")
said = answer("message after the run", "ctrl+Return")
print("the first run said:", said)
if "HTML created!" not in said:
    fail("the first run did not say \"HTML created!\"")
wait_for(lambda: focused() == ["HTML header"], "the focus is not back in the header after the run", 5)
print("focused after the run:", focused())
# Typed where the focus is now: still the header.
type_text("<!--again-->")
answer("message after the second run", "ctrl+Return")
with open(os.path.join(work, "page.htm"), "rb") as page:
    lines = page.read().split(b"\r\n")
last = lines[lines.index(b"<UL>") - 1]
print("header's last line:", last.decode("windows-1252"))
if last != b"<P>Gr\xfc\xdfe &#937;</P><!--again-->":
    fail("what was typed after the first run did not reach the header")

# Footer, About this tool, the first link, the second: "Homepage".
press("Tab", "Tab", "Tab", "Tab")
wait_for(lambda: focused() == ["Homepage"], "four Tabs from the header did not reach Homepage", 5)
press("Return")
opened = os.path.join(work, "opened")
wait_for(lambda: os.path.exists(opened), "Return on the focused link opened nothing", 10)
with open(opened) as addresses:
    print("opened:", addresses.read().strip())


def copy(keys, link, address):
    wait_for(lambda: focused() == [link], f"{link!r} has no focus", 5)
    subprocess.run(["wl-copy", "--clear"], timeout=10)
    press(keys)
    # The popup takes the keyboard; Return copies, its first entry.
    time.sleep(0.8)
    press("Return")
    copied = wait_for(clipboard, f"{keys} and Return copied nothing", 10)
    print(f"copied with {keys}: {copied}")
    if copied != address:
        fail(f"{keys} and Return did not copy {address}")


press("Tab")
copy("Menu", "bugs@tarvanel.example.org", "mailto:bugs@tarvanel.example.org")
press("shift+Tab", "shift+Tab")
copy("shift+F10", "The Java Skelmer", "https://treenav.example.org/")

press("ctrl+q")
wait_for(lambda: application() is None, "Ctrl+Q did not quit", 10)
print("PASS: both dialogs, a page, the focus after each run, a link opened, two copied and Quit, by keyboard alone")
