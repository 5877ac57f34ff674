#!/usr/bin/python3
"""Reads what a screen reader hears of a running program through AT-SPI.

Usage: atspi_read.py APPLICATION NAME...
       atspi_read.py --all APPLICATION
Prints one line per NAME: the name, a tab, and the accessible description
of the first object of APPLICATION whose accessible name is NAME. With
--all, prints every named object of APPLICATION instead: its role, a tab,
and its name, as a screen reader announces them. Waits up to ten seconds
for the application to appear on the accessibility bus.
"""
import sys
import time

import pyatspi


def find_application(name):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    sys.exit(f"atspi: no application named {name!r} on the accessibility bus")


def find_named(root, name):
    found = pyatspi.findDescendant(root, lambda node: node is not None and node.name == name)
    if found is None:
        sys.exit(f"atspi: {root.name} has no object named {name!r}")
    return found


def named_objects(node):
    for child in node:
        if child is None:
            continue
        if child.name:
            yield child.getRoleName(), child.name
        yield from named_objects(child)


def main():
    if sys.argv[1] == "--all":
        for role, name in named_objects(find_application(sys.argv[2])):
            print(f"{role}\t{name}")
        return
    app = find_application(sys.argv[1])
    for name in sys.argv[2:]:
        print(f"{name}\t{find_named(app, name).description}")


main()
