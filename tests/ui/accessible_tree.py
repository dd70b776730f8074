"""The window's accessible tree as a screen reader reads it through AT-SPI: every
control's role, name, description, key binding and relations; the links as links that
take the focus and open; a failure's reason in the report; the focus back where it was
after a run. Prints what it read and exits 1 on the first control that differs.

Usage: accessible_tree.py WORKFOLDER (the window runs there)"""
import os
import subprocess
import sys
import time

import pyatspi

from atspi_window import application, nodes, wait_for

work = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def relations(node):
    return {(r.getRelationType().value_name.replace("ATSPI_RELATION_", ""),
             r.getTarget(i).name)
            for r in node.getRelationSet() for i in range(r.getNTargets())}


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return {}
    return {action.getName(i): action.getKeyBinding(i) for i in range(action.nActions)}


def describe(node):
    states = node.getState()
    return (f"{node.getRoleName()} {node.name!r} {node.description!r} actions={actions(node)} "
            f"relations={sorted(relations(node))} "
            f"focusable={states.contains(pyatspi.STATE_FOCUSABLE)}")


app = wait_for(application, "the window never showed on the accessibility bus")
frames = wait_for(lambda: [n for n in app if n is not None and n.name == "Tarvanel"],
                  "no top-level window named Tarvanel")
window = frames[0]
print(describe(window))
check(window.getRoleName() == "frame", "the window is a frame")
try:
    value = window.queryValue()
    check(value.maximumValue == 100 and value.currentValue == 0,
          "the window's value is the run's progress, 0 to 100, 0 at rest")
except NotImplementedError:
    check(False, "the window has a value for the run's progress")

children = [c for c in window if c is not None]
for child in children:
    print("  " + describe(child))
    check(child.getRoleName() not in ("filler", "frame", "window"),
          f"a {child.getRoleName()} {child.name!r} in the window: the bevels are panels or separators")


def control(role, name):
    found = [c for c in children if c.getRoleName() == role and c.name == name]
    check(len(found) == 1, f"one {role} named {name!r}")
    return found[0] if found else None


# role, name, description, {action: key binding}, relations that must be there, focusable
expected = [
    ("text", "TreeNav datafile", "", {}, {("LABELLED_BY", "TreeNav datafile")}, True),
    ("push button", "Browse for the TreeNav datafile", "", {"Press": "Ctrl+O"}, set(), False),
    ("text", "HTML outputfile", "", {}, {("LABELLED_BY", "HTML outputfile")}, True),
    ("push button", "Browse for the HTML outputfile", "", {"Press": "Ctrl+S"}, set(), False),
    ("text", "HTML header", "", {}, {("LABELLED_BY", "HTML header")}, True),
    ("text", "HTML footer", "", {}, {("LABELLED_BY", "HTML footer")}, True),
    ("image", "Portrait drawing of a bearded old man", "The Skelmer", {}, set(), False),
    ("check box", "Target", "", {}, {("CONTROLLER_FOR", "Target frame")}, True),
    ("text", "Target frame", "", {}, set(), True),
    ("push button", "Quit", "", {"Press": "Ctrl+Q"}, set(), False),
    ("push button", "Create HTML", "", {"Press": "Ctrl+Return"}, set(), False),
    ("text", "About this tool", "", {}, set(), True),
    ("link", "The Java Skelmer", "https://treenav.example.org/",
     {"Press": "Return", "ShowMenu": "Menu;Shift+F10"}, set(), True),
    ("link", "Homepage", "https://tarvanel.example.org/",
     {"Press": "Return", "ShowMenu": "Menu;Shift+F10"}, set(), True),
    ("link", "bugs@tarvanel.example.org", "mailto:bugs@tarvanel.example.org",
     {"Press": "Return", "ShowMenu": "Menu;Shift+F10"}, set(), True),
]
for role, name, description, keys, related, focusable in expected:
    node = control(role, name)
    if node is None:
        continue
    check(node.description == description, f"{name!r} is described as {description!r}")
    for action, binding in keys.items():
        check(actions(node).get(action) == binding, f"{name!r} has {action} bound to {binding!r}")
    check(related <= relations(node), f"{name!r} has the relations {sorted(related)}")
    check(node.getState().contains(pyatspi.STATE_FOCUSABLE) == focusable,
          f"{name!r} is {'' if focusable else 'not '}focusable")

# A run that fails: its report carries the reason, and the focus goes back to the header.
data = control("text", "TreeNav datafile")
output = control("text", "HTML outputfile")
header = control("text", "HTML header")
create = control("push button", "Create HTML")
if None in (data, output, header, create):
    sys.exit(1)
data.queryEditableText().setTextContents(os.path.join(work, "missing.txt"))
output.queryEditableText().setTextContents(os.path.join(work, "page.htm"))
header.queryComponent().grabFocus()
wait_for(lambda: header.getState().contains(pyatspi.STATE_FOCUSED), "the header took no focus")
create.queryAction().doAction(0)


def report():
    for top in app:
        if top is not None and top.name != "Tarvanel":
            for node in nodes(top):
                if node.getRoleName() in ("alert", "dialog"):
                    return node
    return None


box = wait_for(report, "no report of the failure")
print(describe(box))
texts = [n.name for n in nodes(box) if n.getRoleName() == "label"]
print("  says:", texts)
check(any("missing.txt kann nicht geöffnet werden" in t for t in texts),
      "the report says which file it could not open")
check("No such file or directory" in box.description,
      "the report's description is the system's reason")
ok = [n for n in nodes(box) if n.getRoleName() == "push button" and n.name == "OK"]
check(len(ok) == 1, "the report has an OK button")
if ok:
    ok[0].queryAction().doAction(0)
wait_for(lambda: report() is None, "the report stayed open")
# Without a window manager nobody gives the window the keyboard back on X11; the focus
# within it is the window's own. A Wayland compositor gives it back by itself.
if not os.environ.get("WAYLAND_DISPLAY"):
    subprocess.run(["xdotool", "search", "--name", "^Tarvanel$", "windowfocus"], check=True,
                   timeout=20)
time.sleep(0.5)
focused = [c.name for c in children if c.getState().contains(pyatspi.STATE_FOCUSED)]
print("focused after the run:", focused)
check(focused == ["HTML header"], "the focus is back in the header after the run")

if failures:
    print(f"{len(failures)} of the window's accessible parts differ")
    sys.exit(1)
print("PASS: roles, names, descriptions, key bindings, relations, the report's reason and the focus")
