"""The window as a screen reader finds it on the AT-SPI bus, for the judges that read it."""
import sys
import time

import pyatspi


def wait_for(find, what, seconds=20):
    """What find() gives once it gives something; ends the judge where it never does."""
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    print("FAIL:", what)
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "veskadel":
            return app
    return None


def nodes(root):
    yield root
    for child in root:
        if child is not None:
            yield from nodes(child)
