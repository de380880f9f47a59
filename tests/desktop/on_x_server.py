#!/usr/bin/env python3
"""Runs a window test on a private X server with a window manager, where the
clipboard has the X selection that the offscreen platform lacks (the middle
button pastes it) and windows get the X server's screen and fonts.
Usage: on_x_server.py COMMAND [ARGUMENT ...]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    session = DesktopSession().start()
    try:
        environment = dict(session.env, QT_QPA_PLATFORM="xcb")
        # libxkbcommon-x11 copies the keymap's names with strndup from a
        # string that ends at its length rather than at a NUL, which strict
        # string checks take for an overflow; every other check stays on.
        if "ASAN_OPTIONS" in environment:
            environment["ASAN_OPTIONS"] = ":".join(
                option for option in environment["ASAN_OPTIONS"].split(":")
                if not option.startswith("strict_string_checks"))
        code = subprocess.run(sys.argv[1:], env=environment).returncode
    finally:
        session.stop()
    sys.exit(code)


if __name__ == "__main__":
    main()
