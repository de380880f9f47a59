#!/usr/bin/env python3
"""The real Project1 on an X server, loading from and saving to a FUSE mount
(bindfs) whose daemon the test stalls, or whose syncs strace holds: the window
answers a screen reader meanwhile, the progress dialog is painted, a stopped
load leaves nothing that keeps the program from ending, and a slow save ends
with the new bytes.
Usage: test_desktop_disk_wait.py PATH_TO_PROJECT1"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_desktop as base  # noqa: E402
from desktop_session import run_tests, wait_until  # noqa: E402
from fuse_mount import Mount, fuse_unavailable  # noqa: E402

MENU = base.MENU
# How long the program is waited for in its steps.
STEP_TIMEOUT = 60


class DiskWaitTest(base.ProgramCase):
    def setUp(self):
        self.mounts = []
        super().setUp()

    def tearDown(self):
        # The mounts go on before the program is closed: a program stuck in a
        # request the daemon has taken cannot even be killed until it answers.
        for mount in self.mounts:
            mount.resume()
            mount.release_syncs()
        try:
            super().tearDown()
        finally:
            for mount in self.mounts:
                mount.close()

    def mount(self, held_syncs=False):
        reason = fuse_unavailable()
        if reason:
            self.skipTest(reason)
        mount = Mount(held_syncs)
        self.mounts.append(mount)
        return mount

    def dark_share(self, window):
        """The share of dark pixels in the X window: its text and frames, once painted."""
        shot = subprocess.run(["import", "-window", window, "png:-"],
                              env=self.program.session.env, capture_output=True,
                              check=True).stdout
        return float(subprocess.run(["convert", "png:-", "-colorspace", "gray", "-threshold",
                                     "50%", "-negate", "-format", "%[fx:mean]", "info:"],
                                    input=shot, capture_output=True, check=True).stdout)

    def choose_operation(self, path, key):
        """From the menu, by the keyboard: File, the name, Enter, then key
        (Home Down: save, End: load) and Enter."""
        p = self.program
        p.keys("Tab", "Return")
        self.wait_for_prompt("Enter file name")
        p.keys("ctrl+a")
        p.type(path)
        p.keys("Return")
        wait_until(lambda: "File operations" in p.showing(), what="the file operations")
        p.keys(*key.split())
        p.session.xdotool("key", "--clearmodifiers", "Return")

    # A load from a stalled mount: the window answers the screen reader and
    # shows its progress; Escape gives the register back at once, and closing
    # the window then ends the program while the read is still stuck.
    def test_a_stalled_load_stopped_leaves_the_program_free_to_end(self):
        mount = self.mount()
        with open(os.path.join(mount.beneath, "r.txt"), "wb") as file:
            file.write(b"Preschool-9: kukly \r\n")
        p = self.program
        self.add_record_by_keyboard("3", 1)
        mount.stall()
        self.choose_operation(os.path.join(mount.mounted, "r.txt"), "End")
        window = wait_until(self.progress_window, timeout=STEP_TIMEOUT,
                            what="the load's progress")
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        wait_until(lambda: self.dark_share(window) > 0.005, what="the progress painted")
        p.session.xdotool("key", "--clearmodifiers", "Escape")
        self.wait_for_prompt("Enter file name")
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        self.assertIsNone(p.message_box())
        exit_code, errors = p.close()
        self.assertEqual(exit_code, 0, errors)
        self.assertTrue(mount.is_mounted())

    # A save whose sync is slow: the window answers the screen reader, the
    # dialog is painted, and the save ends with the new bytes.
    def test_a_slow_sync_keeps_the_window_answering(self):
        mount = self.mount(held_syncs=True)
        target = os.path.join(mount.beneath, "r.txt")
        with open(target, "wb") as file:
            file.write(b"Preschool-9: kukly \r\n")
        p = self.program
        self.add_record_by_keyboard("3", 1)
        self.choose_operation(os.path.join(mount.mounted, "r.txt"), "Home Down")
        wait_until(mount.sync_held, timeout=STEP_TIMEOUT, what="the save's sync")
        window = wait_until(self.progress_window, timeout=STEP_TIMEOUT,
                            what="the save's progress")
        wait_until(lambda: self.dark_share(window) > 0.005, what="the progress painted")
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        self.assertEqual(p.prompt(), "Select operation")
        mount.release_syncs()
        wait_until(lambda: p.showing() == MENU, timeout=STEP_TIMEOUT, what="the menu")
        with open(target, "rb") as file:
            self.assertEqual(file.read(), b"Preschool-3: kubiky \r\n")
        # FUSE keeps a file removed while open (the old one, renamed over) as
        # .fuse_hidden… until the daemon has taken its release, which a close
        # does not wait for.
        wait_until(lambda: sorted(os.listdir(mount.beneath)) == ["r.txt"],
                   what="nothing beside the saved file")
        self.assertIsNone(p.message_box())


def main():
    run_tests(sys.modules[__name__], [DiskWaitTest], settings=base)


if __name__ == "__main__":
    main()
