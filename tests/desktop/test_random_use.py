#!/usr/bin/env python3
"""Random use of the real Project1 on an X server, checked against a model.

From a seed, a run picks one thing after another that a user can do with the
mouse and the keys (the mode buttons clicked or pressed with Space and Enter;
typing, pasting and middle-click pasting into the field and the boxes;
selections by drag, double and triple click; the choice list by wheel, scroll
bar and each button; Tab; undo and redo; bursts of keys typed ahead with no
delay; saving and loading small files; Escape during a long load), all of it
through the X server. After each, the window is read through AT-SPI and must
show what the model (window_model, register_model) says: the register's lines,
the answers, the prompt, the controls, the focus. Each save's file must hold
the model's bytes, and the program must stay alive with no sanitizer report.
The model is exact for the keys, the list, the mode buttons, the field and
the files. Where it cannot say what an action does to a text (a paste of what
the window itself copied, a middle click at the pointer, in the field too, a
cut of a mouse selection, undo), the action is first checked for what is
certain (a known text pasted goes in whole, a copy changes nothing, a cut
takes one piece out, redo puts back what undo took, typed text at the end is
exactly that), then the model takes the text from what the window shows
through AT-SPI and goes on from there exactly: the questions, reopened
records and toys added after it are worked out by the model, and the next
save's file must hold the model's bytes, so that a box's accessible text that
differs from what the program holds fails too.

Usage: test_random_use.py PATH_TO_PROJECT1 [--seed N]... [--seconds S] [--actions N] [--verbose]
  no --seed and no --seconds: the fixed seeds below;
  --seconds S: fresh seeds until S seconds have gone, stopping at the first failure.
A failure prints its seed and the actions it took; --seed replays it."""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Timeout, run_in_session, wait_until  # noqa: E402
from register_model import file_bytes, lines_of, lines_of_file  # noqa: E402
from window_model import ANSWERS, FIELD_STEPS, LIST_STEPS, MENU, REGISTER, WindowModel  # noqa: E402

# The seeds the test command runs: together they go through every kind of
# action several times, the paste after an empty mouse selection included.
FIXED_SEEDS = [1, 2, 3, 4, 5, 6]
ACTIONS_PER_SEED = 60
# A sequence of actions ends in a save whose file is compared with the model's.
ACTIONS_PER_SEQUENCE = 15
# How long the window may take to show what it should, on a busy machine.
SETTLE_TIMEOUT = 30
# A register that takes the load a few seconds under AddressSanitizer, so
# that its progress shows and an Escape reaches it before it ends.
LONG_LINES = 1_000_000
# How long such a load may take to show its progress, or to stop, on a busy machine.
LOAD_TIMEOUT = 120
SELECTION_OWNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "selection_owner.py")

# Files the runs save to and load from, beside the ones a load cannot open.
FILE_NAMES = ["a.txt", "b.txt", "sub/c.txt", "nosuch/d.txt", "missing.txt"]
# Files on disk from the start, with each kind of line break.
PLANTED_FILES = {
    "lf.txt": b"Preschool-1: kukly lego \nPreschool-2: lego kubiky \n",
    "cr.txt": b"Preschool-7: velosiped\rPreschool-8:\r",
    "open-end.txt": b"Preschool-3: piramidy mashinky \r\nlegoland",
    "empty.txt": b"",
}
# What typing into a box and pastes are made of: pieces of records, the toys'
# names and line breaks, so that the questions and reopens have something to find.
TEXT_PIECES = ["Preschool-", "1", "2", "12", ":", " ", " ", "\n", "lego", "kukly", "x",
               "kubiky", "velosiped", "ab", "-", "7"]


# The keys that type the characters the runs type that are not keys' names.
KEY_OF_CHARACTER = {"\n": "Return", " ": "space", ":": "colon", "-": "minus", ".": "period",
                    "/": "slash", "_": "underscore"}


# How a sanitizer's report begins: AddressSanitizer's and LeakSanitizer's
# with "ERROR:", UndefinedBehaviorSanitizer's findings with "runtime error:".
SANITIZER_REPORT = re.compile(r"ERROR: \w+Sanitizer|runtime error:")


class ProgramDied(AssertionError):
    pass


class RandomUse:
    """One seed's run: one program, the model, and what was done so far."""

    def __init__(self, session, program_path, seed, actions, verbose=False):
        from running_program import RunningProgram
        self.seed = seed
        self.verbose = verbose
        self.actions = actions
        self.random = random.Random(seed)
        self.folder = tempfile.TemporaryDirectory(prefix="toys-random-")
        os.mkdir(os.path.join(self.folder.name, "sub"))
        self.model = WindowModel(self.folder.name)
        for name, data in PLANTED_FILES.items():
            self.write(name, data)
            self.model.files[name] = data
        self.write("long.txt", b"".join(b"Preschool-%d: kukly \r\n" % n
                                        for n in range(LONG_LINES)))
        self.log = []
        self.last_press = (-100, -100)
        self.owner = None
        # What the clipboard and the primary selection hold, where the test
        # put it there from another program; None when the window owns them.
        self.clipboard = None
        self.primary = None
        self.session = session
        self.program = RunningProgram(session, program_path, self.folder.name)
        self.errors = []
        self.error_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.error_reader.start()

    def _read_errors(self):
        # Read all along, so that a full pipe never holds the program up.
        for line in self.program.process.stderr:
            self.errors.append(line.decode(errors="replace"))

    def write(self, name, data):
        with open(os.path.join(self.folder.name, name), "wb") as file:
            file.write(data)

    def read(self, name):
        with open(os.path.join(self.folder.name, name), "rb") as file:
            return file.read()

    # Running and checking.

    def run(self):
        done = 0
        while done < self.actions:
            for _ in range(min(ACTIONS_PER_SEQUENCE, self.actions - done)):
                self.one_random_action()
                done += 1
            self.save_and_compare()
        self.close()

    def note(self, text):
        self.log.append(text)
        if self.verbose:
            print(f"  {len(self.log)}. {text}", flush=True)

    def sanitizer_report(self):
        return any(SANITIZER_REPORT.search(line) for line in self.errors)

    def alive(self):
        """Fails once the program has ended or a sanitizer has reported."""
        if self.program.process.poll() is None and not self.sanitizer_report():
            return
        # A sanitizer stops the program once its report is written whole.
        try:
            self.program.process.wait(timeout=SETTLE_TIMEOUT * 2)
        except subprocess.TimeoutExpired:
            pass
        self.error_reader.join(timeout=10)
        raise ProgramDied(self.ending())

    def ending(self):
        """The program's status and the end of its error output, from a
        sanitizer's report on where there is one."""
        first = next((at for at, line in enumerate(self.errors) if SANITIZER_REPORT.search(line)),
                     max(0, len(self.errors) - 40))
        return (f"the program ended with status {self.program.process.poll()}:\n"
                + "".join(self.errors[first:first + 80]))

    def settle(self):
        self.alive()
        self.program.settle()
        self.alive()

    def observed(self):
        p = self.program
        # The window's controls; a screen reader's notice of an answer is not one.
        shown = [name for name in p.showing() if name in CONTROL_NAMES]
        field = next((name for name in shown if name in ("Preschool number", "File name")), None)
        list_shown = any(c.getRole() == LIST_ROLE and p.is_showing(c) for c in p.controls())
        message = p.message_box()
        return {
            "prompt": p.prompt(),
            "shown": shown,
            "focus": p.focused(),
            "register": lines_of(p.register()),
            "answers": lines_of(p.answers()),
            "field": p.text_of(p.control(field)) if field else None,
            "entry": self.shown_entry() if list_shown else None,
            "message": message[1] if message else None,
        }

    def shown_entry(self):
        entries = self.program.choice_list()
        showing = [entries.getChildAtIndex(i).name for i in range(entries.childCount)
                   if entries.getChildAtIndex(i).getState().contains(SHOWING_STATE)]
        return showing[0] if len(showing) == 1 else showing

    def check(self):
        """Waits until the window shows what the model expects."""
        self.settle()
        expected = self.model.expected()
        last = {}

        def matches():
            self.alive()
            try:
                last.update(self.observed())
            except Exception as error:  # a control on its way; read again
                last["error"] = repr(error)
                return False
            last.pop("error", None)
            return last == expected
        try:
            wait_until(matches, timeout=SETTLE_TIMEOUT, what="the window to show the model")
        except Timeout:
            differences = {key: (last.get(key), expected.get(key)) for key in
                           set(last) | set(expected) if last.get(key) != expected.get(key)}
            raise AssertionError("the window differs from the model (shown, expected): "
                                 f"{differences}") from None

    def steady(self, read):
        """What read() gives once two readings in a row agree."""
        self.settle()
        previous = [read()]

        def same():
            self.alive()
            current = read()
            agreed = current == previous[0]
            previous[0] = current
            return agreed
        wait_until(same, timeout=SETTLE_TIMEOUT, what="the window to settle")
        return previous[0]

    def resync_texts(self):
        """Takes the register and the answers from the window, where an action
        changed them in a way the model does not work out."""
        register, answers = self.steady(lambda: (self.program.register(), self.program.answers()))
        self.model.register.lines = lines_of(register)
        self.model.answers = lines_of(answers)

    def resync_focus(self):
        focus = self.steady(self.program.focused)
        if focus not in self.model.shown():
            raise AssertionError(f"the focus is on {focus!r}, not on a shown control "
                                 f"{self.model.shown()}")
        self.model.focus = focus

    def close(self):
        p = self.program
        self.stop_owner()
        self.alive()
        self.session.xdotool("windowactivate", "--sync", p.window_id)
        self.session.xdotool("key", "--clearmodifiers", "alt+F4")
        try:
            p.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.process.kill()
            p.process.wait()
            raise AssertionError("the program did not end when its window was closed")
        self.error_reader.join(timeout=30)
        self.folder.cleanup()
        if p.process.returncode != 0 or self.sanitizer_report():
            raise ProgramDied(self.ending())

    def abandon(self):
        self.stop_owner()
        if self.program.process.poll() is None:
            self.program.process.kill()
            self.program.process.wait()
        self.folder.cleanup()

    # Input.

    def keys(self, *keys, delay=None):
        if delay is None:
            for key in keys:
                self.session.xdotool("key", "--clearmodifiers", key)
        else:
            self.session.xdotool("key", "--delay", str(delay), *keys)

    def type(self, text, delay=20):
        """Types text, all of it in one xdotool call, with a line break as the
        Return key (xdotool's type sends Linefeed for one, which no editor
        takes, and takes everything after it as text to type)."""
        keys = [KEY_OF_CHARACTER.get(character, character) for character in text]
        if keys:
            self.session.xdotool("key", "--delay", str(delay), *keys)

    def extents(self, name):
        return self.program.control(name).queryComponent().getExtents(0)

    def point_in(self, name, edge=False):
        """A random point in a control; with edge, on its top rows, where a drag
        selects nothing."""
        e = self.extents(name)
        x = e.x + self.random.randrange(2, max(3, e.width - 2))
        y = e.y + (self.random.randrange(0, 3) if edge
                   else self.random.randrange(2, max(3, e.height - 2)))
        return x, y

    def move(self, point):
        self.session.xdotool("mousemove", str(point[0]), str(point[1]))

    def click_at(self, point, button=1, repeat=1):
        self.move(point)
        self.session.xdotool("click", "--repeat", str(repeat), "--delay", "60", str(button))
        if button == 1:
            self.last_press = point

    def away_from_last_press(self, choose):
        """A point from choose() that cannot make a double click with the last
        press, being further from it than a double click may move."""
        for _ in range(40):
            point = choose()
            if max(abs(point[0] - self.last_press[0]), abs(point[1] - self.last_press[1])) > 12:
                return point
        raise AssertionError("no place to click away from the last click")

    def list_entry_point(self):
        """A point on the entry the list shows, beside its scroll bar."""
        e = self.extents(self.model.list_name())
        return self.away_from_last_press(
            lambda: (e.x + self.random.randrange(3, e.width - 24), e.y + e.height // 2))

    def scroll_arrow(self, down):
        e = self.extents(self.model.list_name())
        return e.x + e.width - 6, (e.y + e.height - 5 if down else e.y + 5)

    def own_selections(self, text):
        """Another program copies text: it owns the clipboard and the primary selection."""
        self.stop_owner()
        self.owner = subprocess.Popen([sys.executable, SELECTION_OWNER, text],
                                      env=self.session.env, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
        if self.owner.stdout.readline().strip() != b"ready":
            raise AssertionError("the other program could not take the selections")
        self.clipboard = self.primary = text

    def stop_owner(self):
        """The other program ends, and with it what it copied: the selections
        are then empty or the window's, which the test does not know."""
        if self.owner is not None:
            self.owner.terminate()
            self.owner.wait(timeout=10)
            self.owner = None
        self.clipboard = self.primary = None

    def random_text(self, pieces=(1, 5)):
        return "".join(self.random.choice(TEXT_PIECES)
                       for _ in range(self.random.randint(*pieces)))

    def copied_text(self):
        """What another program copies: now and then an empty text."""
        return "" if self.random.random() < 0.125 else self.random_text()

    # The actions. Each does what a user does, tells the model, and checks.

    def one_random_action(self):
        m = self.model
        if m.message:
            choices = [(self.close_message, 1)]
        elif m.step == "menu":
            choices = [(self.click_mode_button, 4), (self.key_mode_button, 4), (self.tab, 1),
                       (self.burst, 3)]
        elif m.step in FIELD_STEPS:
            choices = [(self.type_into_field, 4), (self.enter_field, 3), (self.paste_into_field, 2),
                       (self.middle_click_field, 1), (self.select_in_field, 1),
                       (self.copy_field, 1), (self.burst, 3)]
            if m.step == "file name":
                choices.append((self.type_file_name, 8))
        else:
            choices = [(self.list_keys, 3), (self.wheel, 2), (self.scroll_bar, 2),
                       (self.other_button_on_list, 1), (self.click_list, 3),
                       (self.choose_by_key, 3), (self.tab, 1), (self.burst, 2)]
            if m.box_name():
                choices += [(self.click_box, 2), (self.type_into_box, 3), (self.select_in_box, 3),
                            (self.copy_or_cut, 2), (self.paste_into_box, 2),
                            (self.middle_click_box, 3), (self.undo_redo, 2)]
            if m.step == "file operation":
                choices.append((self.choose_operation, 4))
            if m.step == "file operation" and m.file_name == "long.txt":
                choices = [(self.escape_during_load, 1)]
        actions = [action for action, weight in choices for _ in range(weight)]
        self.random.choice(actions)()

    def close_message(self):
        self.note("Return on the message box")
        self.keys("Return")
        self.model.close_message()
        self.check()

    def click_mode_button(self):
        # File and Show twice as often as Add, which Enter and Space on the
        # first button already press most.
        name = self.random.choice(["Add", "File", "File", "Show", "Show"])
        self.note(f"click {name}")
        self.click_at(self.away_from_last_press(lambda: self.point_in(name)))
        self.model.press_mode_button(name)
        self.check()

    def key_mode_button(self):
        key = self.random.choice(["Return", "space", "KP_Enter"])
        self.note(f"{key} on the focused button {self.model.focus}")
        self.keys(key)
        self.model.key(key)
        self.check()

    def tab(self):
        key = self.random.choice(["Tab", "Tab", "shift+Tab"])
        self.note(key)
        self.keys(key)
        if not self.model.key(key):
            self.resync_focus()
        self.check()

    def type_into_field(self):
        m = self.model
        text = "".join(self.random.choice("0123456789abkl")
                       for _ in range(self.random.randint(1, 4)))
        self.note(f"End, type {text!r} into the field")
        self.ensure_focus(m.field_name())
        self.keys("End")
        self.type(text, delay=self.random.choice([0, 20]))
        m.key("End")
        m.field += text
        self.check()

    def type_file_name(self, name=None):
        m = self.model
        if name is None and self.random.random() < 0.4:
            name = "long.txt"
        # Besides the names of every kind, the files this run saved, to load them back.
        saved = sorted(known for known in self.model.files if known.startswith("check-"))
        name = name or self.random.choice(FILE_NAMES + list(PLANTED_FILES) + saved)
        self.note(f"type the file name {name!r}, Enter")
        self.ensure_focus(m.field_name())
        self.keys("ctrl+a")
        # The field's text selected is the primary selection now.
        self.primary = None
        self.type(name)
        self.keys("Return")
        m.field = name
        m.field_caret_at_end = True
        m.field_entered()
        self.check()

    def enter_field(self):
        key = self.random.choice(["Return", "KP_Enter"])
        self.note(f"{key} in the field")
        self.ensure_focus(self.model.field_name())
        self.keys(key)
        self.model.key(key)
        self.check()

    def ensure_focus(self, name):
        if self.model.focus != name:
            self.note(f"click {name} for the focus")
            self.click_at(self.point_in(name))
            self.model.focus = name
            if name == self.model.field_name():
                self.model.field_caret_at_end = False
            self.check()

    def paste_into_field(self):
        m = self.model
        text = self.copied_text()
        key = self.random.choice(["ctrl+v", "shift+Insert"])
        self.note(f"another program copies {text!r}; End, {key} into the field")
        self.own_selections(text)
        self.ensure_focus(m.field_name())
        self.keys("End", key)
        m.field += text.split("\n")[0]
        m.field_caret_at_end = True
        self.check()

    def middle_click_field(self):
        m = self.model
        known = self.primary
        self.note(f"middle click on the field (selection {known!r})")
        before = self.program.text_of(self.program.control(m.field_name()))
        self.click_at(self.point_in(m.field_name()), button=2)
        m.field_caret_at_end = False
        if known is not None:
            piece = known.split("\n")[0]
            wait_until(lambda: self.alive() or inserted(before, piece, self.field_text()),
                       timeout=SETTLE_TIMEOUT, what=f"{piece!r} pasted into {before!r}")
        m.field = self.steady(self.field_text)
        self.resync_focus()
        self.check()

    def field_text(self):
        return self.program.text_of(self.program.control(self.model.field_name()))

    def select_in_field(self):
        m = self.model
        how = self.random.choice(["double", "triple", "drag"])
        self.note(f"{how} click selection in the field")
        if how == "drag":
            self.drag(self.point_in(m.field_name()), self.point_in(m.field_name()))
        else:
            self.click_at(self.point_in(m.field_name()), repeat=2 if how == "double" else 3)
        self.primary = None
        m.field_caret_at_end = False
        self.resync_focus()
        self.check()

    def copy_field(self):
        m = self.model
        self.note("ctrl+a, ctrl+c in the field")
        self.ensure_focus(m.field_name())
        self.keys("ctrl+a", "ctrl+c")
        self.stop_owner()
        self.clipboard = m.field if m.field else None
        self.primary = None
        m.field_caret_at_end = False
        self.check()

    # The choice list.

    def list_keys(self):
        m = self.model
        keys = [self.random.choice(["Down", "Down", "Up", "Home", "End"])
                for _ in range(self.random.randint(1, 3))]
        self.note(f"{' '.join(keys)} on the list")
        self.ensure_list_focus()
        self.keys(*keys)
        for key in keys:
            m.key(key)
        self.check()

    def ensure_list_focus(self):
        # Tab from the box beside the list reaches the list.
        while self.model.focus != self.model.list_name():
            self.note("Tab towards the list")
            self.keys("Tab")
            self.model.key("Tab")
            self.check()

    def wheel(self):
        notches = self.random.choice([-2, -1, 1, 1, 2, 3])
        self.note(f"wheel {notches} over the list")
        self.move(self.list_entry_point())
        for _ in range(abs(notches)):
            self.session.xdotool("click", "5" if notches > 0 else "4")
        self.model.wheel(notches)
        self.check()

    def scroll_bar(self):
        down = self.random.random() < 0.6
        clicks = self.random.randint(1, 2)
        self.note(f"{clicks} clicks on the scroll bar's {'down' if down else 'up'} arrow")
        for _ in range(clicks):
            self.click_at(self.scroll_arrow(down))
            self.model.wheel(1 if down else -1)
            self.resync_focus()
            self.check()

    def other_button_on_list(self):
        button = self.random.choice([2, 3])
        self.note(f"button {button} on the list")
        self.click_at(self.list_entry_point(), button=button)
        self.session.xdotool("key", "Escape")  # a menu a right click might open
        self.resync_focus()
        self.check()

    def click_list(self):
        m = self.model
        self.note(f"left click on the list's entry {m.shown_entry()!r}")
        self.click_at(self.list_entry_point())
        m.focus = m.list_name()
        self.after_choosing(m.choose())

    def choose_by_key(self):
        m = self.model
        key = self.random.choice(["Return", "space", "KP_Enter"])
        self.ensure_list_focus()
        self.note(f"{key} on the list's entry {m.shown_entry()!r}")
        if m.step == "file operation" and m.file_name == "long.txt":
            return self.escape_during_load()
        self.keys(key)
        self.after_choosing(m.choose())

    def choose_operation(self):
        m = self.model
        index = self.random.choice([1, 2, 2])
        keys = ["Home", *["Down"] * index, self.random.choice(["Return", "space"])]
        self.ensure_list_focus()
        self.note(f"{' '.join(keys)} on the list: {m.entries()[index]}")
        self.keys(*keys)
        m.entry = index
        self.after_choosing(m.choose())

    def after_choosing(self, settled):
        if not settled:
            self.resync_texts()
        saved = self.model.step == "menu" and self.model.prompt == "Select operation"
        self.check()
        if saved:
            self.compare_files()

    def compare_files(self):
        for name, data in self.model.files.items():
            on_disk = self.read(name)
            if on_disk != data:
                raise AssertionError(f"{name} holds {on_disk!r}, not {data!r}")

    def escape_during_load(self):
        m = self.model
        self.ensure_list_focus()
        self.note("End, Return: load long.txt; Escape once its progress has the keyboard")
        self.keys("End", "Return")
        m.entry = 2
        # Asked through the X server alone: the window answers AT-SPI only
        # between the load's pieces, and a few questions would let it end.
        wait_until(lambda: self.alive() or self.progress_has_keyboard(),
                   timeout=LOAD_TIMEOUT, what="the load's progress to have the keyboard")
        self.keys("Escape")
        wait_until(lambda: self.alive() or self.program.prompt() == "Enter file name"
                   or self.in_menu(), timeout=LOAD_TIMEOUT, what="the load to stop or end")
        wait_until(lambda: self.progress_window() is None, timeout=SETTLE_TIMEOUT,
                   what="the progress to go")
        if self.program.prompt() == "Enter file name":
            # Stopped: the register as it was, and the file name back.
            m.field = m.file_name
            m.field_caret_at_end = True
            m.go_to("file name")
            self.check()
            return
        # A million lines are more than every check of the window should read
        # through AT-SPI, so a small file is loaded over them before the next.
        self.note("the load ended before the Escape; empty.txt loaded at once")
        m.register.lines = lines_of_file(self.read("long.txt"))
        m.back_to_menu()
        self.file_by_keys("empty.txt", 2, checks=False)

    def in_menu(self):
        return self.program.showing() == MENU

    def progress_has_keyboard(self):
        windows = self.progress_window()
        return windows is not None and self.session.xdotool("getactivewindow").strip() in windows

    def progress_window(self):
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 str(self.program.process.pid), "--name", "^Preschool$"],
                                env=self.session.env, capture_output=True, text=True)
        return result.stdout.split() or None

    # The boxes.

    def click_box(self):
        name = self.model.box_name()
        self.note(f"click in {name}")
        self.click_at(self.point_in(name))
        self.model.focus = name
        self.check()

    def box_text(self):
        return (self.program.register() if self.model.box_name() == REGISTER
                else self.program.answers())

    def type_into_box(self):
        m = self.model
        name = m.box_name()
        self.ensure_focus(name)
        text = self.random_text()
        erase = self.random.choice([0, 0, 1, 3])
        self.note(f"ctrl+End, {erase} BackSpace, type {text!r} into {name}")
        before = self.steady(self.box_text)
        self.keys("ctrl+End", *["BackSpace"] * erase)
        self.type(text, delay=self.random.choice([0, 20]))
        expected = (before[:-erase] if erase else before) + text
        self.wait_for_box_text(lambda shown: shown == expected, f"{expected!r}")
        self.resync_texts()
        self.check()

    def wait_for_box_text(self, condition, what):
        last = [None]

        def holds():
            self.alive()
            last[0] = self.box_text()
            return condition(last[0])
        try:
            wait_until(holds, timeout=SETTLE_TIMEOUT, what=what)
        except Timeout:
            raise AssertionError(f"the box shows {last[0]!r}, not {what}") from None

    def drag(self, start, end):
        self.move(start)
        self.session.xdotool("mousedown", "1")
        for step in range(1, 5):
            self.move((start[0] + (end[0] - start[0]) * step // 4,
                       start[1] + (end[1] - start[1]) * step // 4))
        self.session.xdotool("mouseup", "1")

    def select_in_box(self):
        name = self.model.box_name()
        how = self.random.choice(["drag", "drag from the top edge", "double", "triple",
                                  "shift click"])
        self.note(f"{how} selection in {name}")
        if how.startswith("drag"):
            self.drag(self.point_in(name, edge="edge" in how), self.point_in(name))
        elif how == "shift click":
            self.click_at(self.point_in(name))
            self.session.xdotool("keydown", "shift")
            self.click_at(self.point_in(name))
            self.session.xdotool("keyup", "shift")
        else:
            self.click_at(self.point_in(name), repeat=2 if how == "double" else 3)
        self.primary = None
        self.model.focus = name
        self.check()

    def copy_or_cut(self):
        name = self.model.box_name()
        key = self.random.choice(["ctrl+c", "ctrl+Insert", "ctrl+x", "shift+Delete"])
        self.ensure_focus(name)
        self.note(f"{key} in {name}")
        before = self.steady(self.box_text)
        self.keys(key)
        self.stop_owner()
        if key in ("ctrl+c", "ctrl+Insert"):
            # A copy leaves the text as it was.
            self.wait_for_box_text(lambda shown: shown == before, f"{before!r} unchanged")
        else:
            # A cut takes one piece out, the selection, which the test does not know.
            self.wait_for_box_text(lambda shown: cut_from(before, shown),
                                   f"one piece cut from {before!r}")
        self.resync_texts()
        self.check()

    def paste_into_box(self):
        m = self.model
        name = m.box_name()
        self.ensure_focus(name)
        if self.random.random() < 0.5:
            self.own_selections(self.copied_text())
        key = self.random.choice(["ctrl+v", "shift+Insert"])
        known = self.clipboard
        self.note(f"ctrl+End, {key} into {name} (clipboard {known!r})")
        before = self.steady(self.box_text)
        self.keys("ctrl+End", key)
        if known is not None:
            self.wait_for_box_text(lambda shown: shown == before + known, f"{before + known!r}")
        self.resync_texts()
        self.check()

    def middle_click_box(self):
        m = self.model
        name = m.box_name()
        known = self.primary
        self.note(f"middle click in {name} (selection {known!r})")
        before = self.steady(self.box_text)
        self.click_at(self.point_in(name), button=2)
        if known is not None:
            self.wait_for_box_text(lambda shown: inserted(before, known, shown),
                                   f"{known!r} inserted into {before!r}")
        self.resync_texts()
        self.resync_focus()
        self.check()

    def undo_redo(self):
        m = self.model
        name = m.box_name()
        self.ensure_focus(name)
        redo = self.random.choice([None, "ctrl+shift+z", "ctrl+y"])
        self.note(f"ctrl+z then {redo} in {name}")
        before = self.steady(self.box_text)
        self.keys("ctrl+z")
        undone = self.steady(self.box_text)
        if redo:
            self.keys(redo)
            if undone != before:
                # What undo took back, redo puts back.
                self.wait_for_box_text(lambda shown: shown == before, f"{before!r} again")
        self.resync_texts()
        self.check()

    # Keys typed ahead.

    def burst(self):
        """Keys sent at once, with no delay, where the model knows each one's
        effect through every step they take the window through."""
        m = self.model
        twin = m.clone()
        keys = []
        if twin.focus == twin.field_name() and not twin.field_caret_at_end:
            keys.append("End")
            twin.key("End")
        for _ in range(self.random.randint(2, 12)):
            key = self.burst_key(twin, keys[-1] if keys else None)
            if key is None:
                break
            keys.append(key)
        if not keys:
            return self.tab()
        self.note(f"burst at --delay 0: {' '.join(keys)}")
        self.keys(*keys, delay=0)
        self.model = twin
        saved = twin.files != m.files
        self.check()
        if saved:
            self.compare_files()

    def burst_key(self, twin, previous):
        """A key whose effect twin knows, applied to twin; None if there is none."""
        if twin.message:
            return None
        if twin.step == "menu":
            options = ["Return", "space", "Tab"]
        elif twin.focus == twin.field_name():
            options = ["Return", "BackSpace"] + list("0123456789lk")
        elif twin.focus == twin.list_name():
            options = ["Down", "Down", "Up", "Home", "End", "Return", "space"]
        else:
            options = ["Tab"]
        for _ in range(10):
            key = self.random.choice(options)
            # A key released and pressed again within the same millisecond is
            # what a held key sends, which chooses or clicks once: no user
            # types a key twice that fast.
            if key == previous and key in ("Return", "space", "KP_Enter", "Tab", "BackSpace"):
                continue
            trial = twin.clone()
            # Only what goes without a message box, and no long load.
            if trial.key(key) and not trial.message and trial.file_name != "long.txt":
                twin.__dict__.update(trial.__dict__)
                return key
        return None

    # A sequence ends in a save, and the file must hold the model's bytes.

    def save_and_compare(self):
        m = self.model
        self.note("-- to the menu, then save and compare")
        for _ in range(20):
            if m.message:
                self.close_message()
            elif m.step == "add number":
                self.enter_field()
            elif m.step == "file name":
                self.type_file_name("a.txt")
            elif m.step == "file operation" and m.file_name == "long.txt":
                self.escape_during_load()
            elif m.step == "file operation" and m.save_fails():
                self.ensure_list_focus()
                self.note("Home, Down, Return on the list: save, which fails")
                self.keys("Home", "Down", "Return")
                m.entry = 1
                m.choose()
                self.check()
            elif m.step == "file operation":
                self.ensure_list_focus()
                self.note("Home, Down, Return on the list: save")
                self.keys("Home", "Down", "Return")
                m.entry = 1
                self.after_choosing(m.choose())
            elif m.step in LIST_STEPS:
                self.ensure_list_focus()
                self.note("Home, Return on the list")
                self.keys("Home", "Return")
                m.entry = 0
                self.after_choosing(m.choose())
            else:
                break
        name = f"check-{len(self.log)}.txt"
        self.file_by_keys(name, 1)
        self.compare_files()
        if self.read(name) != file_bytes(m.register.lines):
            raise AssertionError(f"{name} holds {self.read(name)!r}")

    def file_by_keys(self, name, operation, checks=True):
        """From the menu: File, the name, Enter, and the operation (1 save,
        2 load) chosen, all by keys; checks the window on the way or only at
        the end."""
        m = self.model
        self.ensure_menu_focus()
        self.note(f"File, {name}, {['', 'save', 'load'][operation]}")
        if m.focus != "File":
            key = "Tab" if m.focus == "Add" else "shift+Tab"
            self.keys(key)
            m.key(key)
            if checks:
                self.check()
        self.keys("Return")
        m.key("Return")
        if checks:
            self.check()
        self.type(name)
        keys = ["Return", "Home", *["Down"] * operation, "Return"]
        self.keys(*keys)
        m.field = name
        for key in keys:
            m.key(key)
        self.check()

    def ensure_menu_focus(self):
        if self.model.focus not in ("Add", "File", "Show"):
            raise AssertionError(f"the menu shows with the focus on {self.model.focus}")


CONTROL_NAMES = {*MENU, "Preschool number", "File name", "Toys", "File operations",
                 "Toy questions", REGISTER, ANSWERS}
LIST_ROLE = None
SHOWING_STATE = None


def inserted(before, piece, after):
    """Whether after is before with piece put in at some place."""
    if len(after) != len(before) + len(piece):
        return False
    return any(after == before[:at] + piece + before[at:] for at in range(len(before) + 1))


def cut_from(before, after):
    """Whether after is before with one piece (maybe none) taken out."""
    if len(after) > len(before):
        return False
    prefix = 0
    while prefix < len(after) and after[prefix] == before[prefix]:
        prefix += 1
    suffix = 0
    while suffix < len(after) - prefix and after[-1 - suffix] == before[-1 - suffix]:
        suffix += 1
    return prefix + suffix == len(after)


def run_seed(session, program, seed, actions, verbose=False):
    use = RandomUse(session, program, seed, actions, verbose)
    try:
        use.run()
        return True
    except Exception:
        print(f"FAILED: seed {seed}, after these actions:", file=sys.stderr)
        for number, action in enumerate(use.log, 1):
            print(f"  {number}. {action}", file=sys.stderr)
        traceback.print_exc()
        more = "" if actions == ACTIONS_PER_SEED else f" --actions {actions}"
        print(f"replay: scripts/random-use.sh --seed {seed}{more}", file=sys.stderr)
        use.abandon()
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--seed", type=int, action="append")
    parser.add_argument("--seconds", type=float)
    parser.add_argument("--actions", type=int, default=ACTIONS_PER_SEED)
    parser.add_argument("--verbose", action="store_true", help="print each action as it is done")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)

    def run(session):
        global LIST_ROLE, SHOWING_STATE
        import pyatspi
        LIST_ROLE, SHOWING_STATE = pyatspi.ROLE_LIST, pyatspi.STATE_SHOWING
        ok = True
        if arguments.seconds is not None:
            deadline = time.monotonic() + arguments.seconds
            runs = 0
            while ok and time.monotonic() < deadline:
                seed = random.SystemRandom().randrange(1 << 32)
                print(f"seed {seed}", flush=True)
                ok = run_seed(session, program, seed, arguments.actions, arguments.verbose)
                runs += 1
            print(f"{runs} seeds run", flush=True)
        else:
            for seed in arguments.seed or FIXED_SEEDS:
                print(f"seed {seed}", flush=True)
                ok = run_seed(session, program, seed, arguments.actions, arguments.verbose) and ok
        return ok
    run_in_session(run)


if __name__ == "__main__":
    main()
