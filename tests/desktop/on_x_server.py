#!/usr/bin/env python3
"""Runs a window test on a private X server with a window manager, where the
clipboard has the X selection that the offscreen platform lacks (the middle
button pastes it) and windows get the X server's screen and fonts.
Usage: on_x_server.py COMMAND [ARGUMENT ...]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, qt_client_environment  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    session = DesktopSession().start()
    try:
        environment = qt_client_environment(session.env)
        code = subprocess.run(sys.argv[1:], env=environment).returncode
    finally:
        session.stop()
    sys.exit(code)


if __name__ == "__main__":
    main()
