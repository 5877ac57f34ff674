#!/usr/bin/python3
"""Listens, as a screen reader does, for changed accessible descriptions.

Usage: atspi_watch.py SECONDS
Prints "ready" once listening, then one line per event for SECONDS seconds:
the source's accessible name, a tab, and its new description.
"""
import sys

import pyatspi
from gi.repository import GLib


def on_change(event):
    print(f"{event.source.name}\t{event.source.description}", flush=True)


pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
GLib.timeout_add(100, lambda: print("ready", flush=True) and False)
GLib.timeout_add(int(float(sys.argv[1]) * 1000), pyatspi.Registry.stop)
pyatspi.Registry.start()
