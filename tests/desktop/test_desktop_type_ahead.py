#!/usr/bin/env python3
"""The real Project1 on an X server under openbox, typed at through the X
server without a pause between keys (xdotool --delay 0) while a long load
runs: keys typed during the load before its progress shows, during the
Cancel that puts the old register back, and as the load ends, all act once
the load is over, in the order typed. Each load is made long by its size,
taken from the speed measured on this machine, so that it takes about a
second and a half however fast or busy the machine is.
Usage: test_desktop_type_ahead.py PATH_TO_PROJECT1"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_desktop as base  # noqa: E402
from desktop_session import run_tests, wait_until  # noqa: E402

MENU = base.MENU
# How long each load is made to take, and the measuring load's size.
LOAD_SECONDS = 1.5
MEASURING_LINES = 200_000
# Bounds for the size, whatever the speed measured.
FEWEST_LINES = 200_000
MOST_LINES = 8_000_000
LOAD_TIMEOUT = 180

# Keys for the characters of file names that are not their own key's name.
KEY_NAMES = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", "~": "asciitilde"}
# Lines a second this machine loads, measured once by the first test that needs it.
_lines_per_second = None


class Text(str):
    """Text to type among key names."""


def register_of(lines, toy):
    return b"".join(b"Preschool-%d: %s \r\n" % (number, toy) for number in range(1, lines + 1))


def shown_text(stored):
    """The register as the box shows it: lines end in a line feed."""
    return stored.decode().replace("\r\n", "\n")


def shown_length(stored):
    """How many characters the box shows for the stored register (ASCII)."""
    return len(stored) - stored.count(b"\r\n")


class TypeAheadTest(base.ProgramCase):
    def keys_at_once(self, *keys):
        """The keys typed in one xdotool run, without a pause between them;
        a Text is typed character by character."""
        names = []
        for key in keys:
            if isinstance(key, Text):
                names.extend(KEY_NAMES.get(character, character) for character in key)
            else:
                names.append(key)
        self.program.session.xdotool("key", "--clearmodifiers", "--delay", "0", *names)

    def register_is(self, length, ending):
        """Whether the register box holds length characters ending with ending
        (the whole of a long register is too much to ask for on the bus)."""
        text = self.program.control(base.REGISTER).queryText()
        count = text.characterCount
        return count == length and text.getText(count - len(ending), count) == ending

    def wait_for_menu(self):
        wait_until(lambda: self.program.showing() == MENU, timeout=LOAD_TIMEOUT, what="the menu")

    def to_load(self, name):
        """From the menu, by the keyboard: File, the name, Enter, End; the
        Enter that loads is left to the caller."""
        p = self.program
        p.keys("Tab", "Return")
        self.wait_for_prompt("Enter file name")
        p.keys("ctrl+a", "BackSpace")
        p.type(self.path(name))
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        p.keys("End")

    def load(self, name):
        self.to_load(name)
        self.keys_at_once("Return")
        self.wait_for_menu()

    def long_register(self, toy, times=1):
        """A register that takes about LOAD_SECONDS (times that) to load
        here, written to a file named after the toy; returns the file's name
        and bytes."""
        global _lines_per_second
        if _lines_per_second is None:
            self.write("measuring.txt", register_of(MEASURING_LINES, b"piramidy"))
            self.to_load("measuring.txt")
            start = time.monotonic()
            self.keys_at_once("Return")
            self.wait_for_menu()
            _lines_per_second = MEASURING_LINES / (time.monotonic() - start)
            print(f"\nloads {_lines_per_second:.0f} lines a second", file=sys.stderr)
        lines = int(min(MOST_LINES, max(FEWEST_LINES, _lines_per_second * LOAD_SECONDS * times)))
        stored = register_of(lines, toy)
        name = toy.decode() + ".txt"
        self.write(name, stored)
        return name, stored

    # Keys typed at once after the Enter that starts a load, before its
    # progress shows: Add, a number, Enter, a toy, back to the menu. They act
    # on the loaded register once the load has ended.
    def test_keys_typed_before_the_progress_shows_act_after_the_load(self):
        p = self.program
        name, stored = self.long_register(b"kukly")
        self.to_load(name)
        # Space chooses the load, as Enter does.
        self.keys_at_once("space", "Return", Text("x77"), "Return", "Down", "Return", "Home",
                          "Return")
        typed = "\nPreschool-x77: kubiky \n"
        wait_until(lambda: self.register_is(shown_length(stored) + len(typed) - 1, typed),
                   timeout=LOAD_TIMEOUT,
                   what="the typed record after the loaded register")
        self.wait_for_menu()
        self.assertIsNone(p.message_box())

    # Escape on the progress of a load over a long register, then at once:
    # select the field's text, delete it, another name, Enter, Down, Down,
    # Enter. Every key acts, in turn, on the file name that comes back: the
    # other file is loaded.
    def test_keys_typed_during_a_cancel_act_on_the_file_name(self):
        p = self.program
        old_name, old = self.long_register(b"lego")
        self.load(old_name)
        self.assertTrue(self.register_is(shown_length(old), " lego \n"))
        name, _ = self.long_register(b"kukly")
        short = b"Preschool-9: velosiped \r\n"
        self.write("short.txt", short)
        self.to_load(name)
        self.keys_at_once("Return")
        window = wait_until(self.progress_window, timeout=LOAD_TIMEOUT, what="the progress")
        wait_until(lambda: p.session.xdotool("getactivewindow").strip() == window,
                   what="the progress to have the keyboard")
        self.keys_at_once("Escape", "ctrl+a", "BackSpace", Text(self.path("short.txt")),
                          "Return", "Down", "Down", "Return")
        wait_until(lambda: p.register() == shown_text(short), timeout=LOAD_TIMEOUT,
                   what="the short file loaded")
        self.wait_for_menu()
        self.assertIsNone(p.message_box())

    # Keys typed as soon as the progress of a load has gone, while the load
    # drops the old register, four times as long: Add, a number, Enter, a
    # toy, back to the menu.
    def test_keys_typed_as_the_load_ends_act_after_it(self):
        p = self.program
        old_name, old = self.long_register(b"lego", times=4)
        self.load(old_name)
        name, stored = self.long_register(b"kukly")
        self.to_load(name)
        self.keys_at_once("Return")
        wait_until(self.progress_window, timeout=LOAD_TIMEOUT, what="the progress")
        deadline = time.monotonic() + LOAD_TIMEOUT
        while self.progress_window() is not None:
            self.assertLess(time.monotonic(), deadline, "the progress did not go")
        self.keys_at_once("Return", Text("x78"), "Return", "Down", "Return", "Home", "Return")
        typed = "\nPreschool-x78: kubiky \n"
        wait_until(lambda: self.register_is(shown_length(stored) + len(typed) - 1, typed),
                   timeout=LOAD_TIMEOUT,
                   what="the typed record after the loaded register")
        self.wait_for_menu()
        self.assertIsNone(p.message_box())


def main():
    run_tests(sys.modules[__name__], [TypeAheadTest], settings=base)


if __name__ == "__main__":
    main()
