#!/usr/bin/python3
"""Reads what a screen reader hears of a running program through AT-SPI.

Usage: atspi_read.py APPLICATION NAME...
       atspi_read.py --all APPLICATION
       atspi_read.py --starting APPLICATION PREFIX...
       atspi_read.py --text APPLICATION NAME
Prints one line per NAME: the name, a tab, and the accessible description
of the first object of APPLICATION whose accessible name is NAME. With
--all, prints every named object of APPLICATION instead: its role, a tab,
and its name, as a screen reader announces them. With --starting, prints for
each PREFIX the name of the first object whose name starts with it (a grid's
cell, whose name carries its value); tables of more than a thousand cells
(external RAM's) are not looked into. With --text, prints the text of the
object named NAME (a field's). Waits up to ten seconds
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


def find_starting(node, prefix):
    for child in node:
        if child is None:
            continue
        if (child.name or "").startswith(prefix):
            return child
        if child.getRoleName() == "table" and child.childCount > 1000:
            continue
        found = find_starting(child, prefix)
        if found is not None:
            return found
    return None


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
    if sys.argv[1] == "--starting":
        app = find_application(sys.argv[2])
        for prefix in sys.argv[3:]:
            found = find_starting(app, prefix)
            if found is None:
                sys.exit(f"atspi: {app.name} has no object whose name starts with {prefix!r}")
            print(found.name)
        return
    if sys.argv[1] == "--text":
        found = find_named(find_application(sys.argv[2]), sys.argv[3])
        text = found.queryText()
        print(text.getText(0, text.characterCount))
        return
    app = find_application(sys.argv[1])
    for name in sys.argv[2:]:
        print(f"{name}\t{find_named(app, name).description}")


main()
