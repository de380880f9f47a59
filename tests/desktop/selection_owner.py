#!/usr/bin/env python3
"""Another program on the desktop that copies a text: it owns the clipboard and
the primary selection with TEXT until it is ended, and says "ready" once both
are set. Usage: selection_owner.py TEXT"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    text = sys.argv[1]
    for selection in (Gdk.SELECTION_CLIPBOARD, Gdk.SELECTION_PRIMARY):
        clipboard = Gtk.Clipboard.get(selection)
        clipboard.set_text(text, -1)
    print("ready", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
