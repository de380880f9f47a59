#!/usr/bin/env python3
"""The real Project1 on an X server with Orca running, what Orca speaks
written to a file: a user who hears only Orca walks Add, Show and File by
keyboard and hears, at each step, the prompt, the entry the list highlights,
the field's whole text and each answer. Usage:
test_screen_reader.py PATH_TO_PROJECT1 [unittest arguments]"""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Timeout, run_tests, wait_until  # noqa: E402

PROGRAM = None
SESSION = None


def spoken_form(utterance):
    """An utterance as compared: spaces run together, no closing full stop."""
    return re.sub(r"\s+", " ", utterance).strip().rstrip(".").strip()


class ScreenReaderTest(unittest.TestCase):
    def setUp(self):
        from screen_reader import ScreenReader
        self.reader = ScreenReader(SESSION).start()
        self.addCleanup(self.reader.stop)
        from running_program import RunningProgram
        self.folder = tempfile.TemporaryDirectory(prefix="toys-files-")
        self.addCleanup(self.folder.cleanup)
        self.heard_from = 0
        self.program = RunningProgram(SESSION, PROGRAM, self.folder.name, screen_reader=True)

    def tearDown(self):
        exit_code, errors = self.program.close()
        self.reader.stop()
        self.assertEqual(self.reader.leftover_processes(), [])
        self.assertEqual(exit_code, 0, errors)
        self.assertNotIn("ERROR: AddressSanitizer", errors)
        self.assertNotIn("runtime error:", errors)
        # The choice list's scroll bar no longer makes Qt warn whenever a screen
        # reader asks where it sits.
        self.assertNotIn("Fix my children", errors)

    def hears(self, *phrases, timeout=15):
        """Waits until Orca has said each phrase, in this order, since the last
        step, each one a whole utterance or a whole part of one."""
        def heard():
            said = [spoken_form(u) for u in self.reader.spoken()[self.heard_from:]]
            at = 0
            for phrase in phrases:
                wanted = spoken_form(phrase)
                while at < len(said) and not re.search(
                        r"(^|\s)" + re.escape(wanted) + r"($|[\s.])", said[at]):
                    at += 1
                if at == len(said):
                    return False
                at += 1
            return True
        try:
            wait_until(heard, timeout=timeout, what=f"Orca to say {phrases}")
        except Timeout:
            kept = self.reader.keep_logs()
            self.fail(f"Orca did not say {phrases!r} in this order; it said "
                      f"{self.reader.spoken()[self.heard_from:]!r} (its log and all it said: {kept})")
        self.heard_from = len(self.reader.spoken())

    def step(self, *keys, typed=None):
        """Starts a step: what Orca says next belongs to it."""
        self.heard_from = len(self.reader.spoken())
        if typed is not None:
            self.program.type(typed)
        self.program.keys(*keys)

    def word_left(self):
        # Held long enough that Orca takes the move as word navigation.
        self.heard_from = len(self.reader.spoken())
        SESSION.xdotool("keydown", "ctrl", "sleep", "0.3", "key", "Left", "sleep", "0.3",
                        "keyup", "ctrl")
        self.program.settle()

    # One walk through docs/accessibility.md, heard and not seen: every step says the
    # prompt the window now shows with the control that has the focus, the
    # list says the entry it highlights as it gets the focus and as the arrow
    # keys move it, each question's answer is said as it is appended, and the
    # field is read whole when the error box gives it back.
    def test_every_step_of_the_walk_is_heard(self):
        p = self.program
        self.hears("Preschool toys frame", "Select mode Add push button",
                   "Register preschools and their toys")

        # Add: a number, a toy, the blank entry.
        self.step("Return")
        self.hears("Enter preschool numbers text")
        self.step("Return", typed="12")
        self.hears("Toys", "List with 8 items", "Back to the menu", "Select toys")
        self.step("Down")
        self.hears("kubiky")
        self.step("Return")
        wait_until(lambda: p.register() == "Preschool-12: kubiky\n", what="the toy added")
        self.step("Home")
        self.hears("Back to the menu")
        self.step("Return")
        self.hears("Select toys Add push button")

        # Show: two questions, each answer said as it is appended; the answer
        # box read at its caret, the last line of the last answer.
        self.step("Tab", "Tab")
        self.hears("Show push button")
        self.step("Return")
        self.hears("Toy questions", "List with 4 items", "Back to the menu", "Select function")
        self.step("Down")
        self.hears("Full toys list in all preschool")
        self.step("Return")
        self.hears("notification kubiky")
        self.step("Down", "Down")
        self.hears("No present in all preschool")
        self.step("Return")
        self.hears("notification konstructor kukly mashinky lego piramidy velosiped")
        self.step("Tab")
        self.hears("Answers to the toy questions text", "velosiped")
        self.step("shift+Tab")
        self.hears("No present in all preschool", "Select function")
        self.step("Home")
        self.hears("Back to the menu")
        self.step("Return")
        self.hears("Select function Add push button")

        # File: the blank entry's reminder, a failed save, the name read whole
        # and by words, then a save and a load that work.
        self.step("Tab")
        self.hears("File push button")
        self.step("Return")
        self.hears("Enter file name text")
        self.step("Return", typed="nosuch/r.txt")
        self.hears("File operations", "No operation", "Select operation")
        self.step("Return")
        self.hears("Select any operation", "OK push button")
        self.step("Return")
        self.hears("No operation", "Select operation")
        self.step("Down")
        self.hears("save to file")
        self.step("Return")
        self.hears("Cannot create file nosuch/r.txt", "OK push button")
        self.step("Return")
        self.hears("Enter file name text", "nosuch/r.txt")
        # Orca asks for the word at the end of the text here.
        self.word_left()
        self.hears("txt")
        self.program.keys("ctrl+a")
        self.step("Return", typed="r.txt")
        # The list comes back afresh at its blank entry.
        self.hears("File operations", "No operation", "Select operation")
        self.step("Down")
        self.hears("save to file")
        self.step("Return")
        self.hears("Select operation Add push button")
        with open(os.path.join(self.folder.name, "r.txt"), "rb") as saved:
            self.assertEqual(saved.read(), b"Preschool-12: kubiky \r\n")

        # One more record, then the saved register loaded back over it.
        self.step("Return")
        self.hears("Enter preschool numbers text")
        self.step("Return", typed="7")
        self.hears("Back to the menu", "Select toys")
        self.step("Return")
        self.hears("Select toys Add push button")
        self.assertEqual(p.register(), "Preschool-12: kubiky \nPreschool-7: \n")
        self.step("Tab", "Return")
        self.hears("Enter file name text")
        self.step("Return", typed="r.txt")
        self.hears("No operation", "Select operation")
        self.step("End")
        self.hears("load from file")
        self.step("Return")
        self.hears("Select operation Add push button")
        self.assertEqual(p.register(), "Preschool-12: kubiky \n")

    # A load of a million lines, heard: Orca says the progress dialog and its
    # Cancel while the load waits (its read held on a stalled mount until
    # Orca has said both), and the record box tells of its new text once,
    # after the load, not by sending the text along piece by piece.
    def test_long_load_is_heard_as_it_goes(self):
        from fuse_mount import Mount, fuse_unavailable
        reason = fuse_unavailable()
        if reason:
            self.skipTest(reason)
        mount = Mount()
        # After the program has closed: it cannot end while held on the mount.
        self.addCleanup(mount.close)
        with open(os.path.join(mount.beneath, "long.txt"), "wb") as long_file:
            long_file.write(b"".join(b"Preschool-%d: kukly lego \r\n" % number
                                     for number in range(1, 1_000_001)))
        from gi.repository import Atspi
        from running_program import pump_pending_events
        changes = []

        def text_changed(event, *_):
            if event.source.get_process_id() == self.program.process.pid:
                changes.append((event.type, len(event.any_data or "")))
        listener = Atspi.EventListener.new(text_changed)
        listener.register("object:text-changed")
        self.addCleanup(listener.deregister, "object:text-changed")

        self.hears("Select mode Add push button")
        self.step("Tab", "Return")
        self.hears("Enter file name text")
        self.step("Return", typed=os.path.join(mount.mounted, "long.txt"))
        self.hears("No operation", "Select operation")
        self.step("End")
        self.hears("load from file")
        # What the steps before sent is in before the count starts.
        self.program.settle()
        changes.clear()
        mount.stall()
        try:
            self.step("Return")
            self.hears("Loading the register", "Cancel", timeout=60)
        finally:
            mount.resume()
        self.hears("Select operation Add push button", timeout=180)
        wait_until(lambda: self.program.register().startswith("Preschool-1: kukly lego \n"),
                   timeout=60, what="the register loaded")
        # The program sends its events before it answers a later call, so
        # everything the load sent is in once the register has been read and
        # the client's pending events delivered.
        wait_until(lambda: pump_pending_events() or any(
            change[0].endswith(":insert") for change in changes), what="the text's change told")
        self.program.settle()
        carried = sum(length for _, length in changes)
        inserted = [change for change in changes if change[0].endswith(":insert")]
        self.assertEqual(len(inserted), 1, changes)
        self.assertLess(carried, 10_000, changes)


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
