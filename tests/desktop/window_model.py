"""What the window shows after each thing a user does, worked out from what the
program promises (the register itself is register_model's): which step the
window is in, its prompt, the controls shown and the one with the focus, the
entry field, the entry the choice list shows, the answer box and an open
message box. Keys are handled one at a time, so a burst of keys typed ahead
is worked out the same way as keys typed slowly."""

import copy
import os

from register_model import OPERATIONS, QUESTIONS, TOYS, Register, file_bytes, lines_of_file

REGISTER = "Register of preschools and their toys"
ANSWERS = "Answers to the toy questions"
MENU = ["Add", "File", "Show"]

# Each step: its prompt, the names of the controls it shows (in the window's
# order), and the entries of the choice list (the blank one first, named as a
# screen reader reads it).
STEPS = {
    "add number": ("Enter preschool numbers", ["Preschool number"], None),
    "add toys": ("Select toys", ["Toys", REGISTER], ["Back to the menu", *TOYS]),
    "file name": ("Enter file name", ["File name"], None),
    "file operation": ("Select operation", ["File operations"], ["No operation", *OPERATIONS]),
    "show": ("Select function", ["Toy questions", ANSWERS], ["Back to the menu", *QUESTIONS]),
}
FIELD_STEPS = ("add number", "file name")
LIST_STEPS = ("add toys", "file operation", "show")


def with_full_stop(message):
    """An error message as its box shows it: a full stop after a last
    character that sorts after "."."""
    return message + "." if message and message[-1] > "." else message


class WindowModel:
    def __init__(self, folder):
        self.folder = folder
        self.step = "menu"
        self.prompt = "Select mode"
        self.register = Register()
        self.answers = []
        self.field = ""
        self.field_caret_at_end = True
        self.entry = 0
        self.focus = "Add"
        self.file_name = ""
        # The texts of the open message box, or None.
        self.message = None
        # What the files the test knows of hold: name -> bytes.
        self.files = {}

    def clone(self):
        twin = copy.copy(self)
        twin.register = Register(self.register.lines)
        twin.answers = list(self.answers)
        twin.files = dict(self.files)
        return twin

    # What is shown.

    def shown(self):
        return MENU if self.step == "menu" else STEPS[self.step][1]

    def entries(self):
        return STEPS[self.step][2] if self.step in LIST_STEPS else None

    def shown_entry(self):
        entries = self.entries()
        return entries[self.entry] if entries else None

    def list_name(self):
        return self.shown()[0] if self.step in LIST_STEPS else None

    def field_name(self):
        return self.shown()[0] if self.step in FIELD_STEPS else None

    def box_name(self):
        return {"add toys": REGISTER, "show": ANSWERS}.get(self.step)

    def expected(self):
        """What the window should show, in the form RandomUse.observed() reads it."""
        return {
            "prompt": self.prompt,
            "shown": self.shown(),
            "focus": None if self.message else self.focus,
            "register": self.register.lines,
            "answers": self.answers,
            "field": self.field if self.step in FIELD_STEPS else None,
            "entry": self.shown_entry(),
            "message": self.message,
        }

    # Steps.

    def go_to(self, step):
        """Shows a step; the focus goes to the first control shown when the
        control that had it is hidden."""
        self.step = step
        if step != "menu":
            self.prompt = STEPS[step][0]
        self.entry = 0
        if self.focus not in self.shown():
            self.focus = self.shown()[0]

    def press_mode_button(self, name):
        self.field = ""
        self.field_caret_at_end = True
        if name == "Add":
            self.register.start_record()
            self.go_to("add number")
        elif name == "File":
            self.go_to("file name")
        else:
            self.go_to("show")

    def field_entered(self):
        if self.step == "add number":
            self.register.open_record(self.field)
            self.go_to("add toys")
        else:
            self.file_name = self.field
            self.go_to("file operation")

    def back_to_menu(self):
        self.field = ""
        self.go_to("menu")

    def path(self, name):
        return os.path.join(self.folder, name)

    def save_fails(self):
        """No name, a name that ends in a folder, and a folder that is not there."""
        path = self.path(self.file_name)
        return (not self.file_name or os.path.isdir(path)
                or not os.path.isdir(os.path.dirname(path)))

    def load_fails(self):
        return self.file_name not in self.files

    def choose(self):
        """The entry shown is chosen. Returns False where the outcome is left
        open (a toy with no open record)."""
        index = self.entry
        if self.step == "add toys":
            settled = self.register.append_toy(TOYS[index - 1] if index else "")
            if index == 0:
                self.back_to_menu()
            return settled
        if self.step == "show":
            if index == 0:
                self.back_to_menu()
            else:
                self.answers += self.register.ask(index)
            return True
        if index == 0:
            self.message = ["Select any operation"]
        elif index == 1 and self.save_fails():
            self.fail(f"Cannot create file {self.file_name}")
        elif index == 2 and self.load_fails():
            self.fail(f"Cannot open file {self.file_name}")
        else:
            if index == 1:
                self.files[self.file_name] = file_bytes(self.register.lines)
            else:
                self.register.lines = lines_of_file(self.files[self.file_name])
            self.back_to_menu()
        return True

    def fail(self, message):
        """A failed save or load: its error is shown over the file name, which
        comes back as it was typed."""
        self.message = [with_full_stop(message)]
        self.field = self.file_name
        self.field_caret_at_end = True
        self.go_to("file name")

    def close_message(self):
        self.message = None

    # Keys, one at a time, where their effect is certain. Returns False for a
    # key this model does not work out here.

    def tab(self, backwards=False):
        shown = self.shown()
        if self.focus not in shown:
            return False
        step = -1 if backwards else 1
        self.focus = shown[(shown.index(self.focus) + step) % len(shown)]
        return True

    def key(self, key):
        if self.message:
            if key == "Return":
                self.close_message()
                return True
            return False
        if key in ("Tab", "shift+Tab"):
            return self.tab(key == "shift+Tab")
        if self.step == "menu":
            if key in ("Return", "space", "KP_Enter"):
                self.press_mode_button(self.focus)
                return True
            return False
        if self.focus == self.field_name():
            if key in ("Return", "KP_Enter"):
                self.field_entered()
                return True
            if key == "End":
                self.field_caret_at_end = True
                return True
            if not self.field_caret_at_end:
                return False
            if key == "BackSpace":
                self.field = self.field[:-1]
                return True
            if len(key) == 1 and key.isalnum():
                self.field += key
                return True
            if key == "period":
                self.field += "."
                return True
            return False
        if self.focus == self.list_name():
            last = len(self.entries()) - 1
            moves = {"Down": self.entry + 1, "Up": self.entry - 1, "Home": 0, "End": last,
                     "Next": self.entry + 1, "Prior": self.entry - 1}
            if key in moves:
                self.entry = max(0, min(last, moves[key]))
                return True
            if key in ("Return", "space", "KP_Enter"):
                return self.choose()
        return False

    def wheel(self, notches):
        """The wheel over the list, notches down (up when negative)."""
        self.entry = max(0, min(len(self.entries()) - 1, self.entry + notches))
