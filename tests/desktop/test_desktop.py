#!/usr/bin/env python3
"""The real Project1 on an X server, driven through the X server and read
through AT-SPI: what the offscreen tests cannot see (where the focus goes,
which control gets a key's release after a message box, what a screen reader
reads). Usage: test_desktop.py PATH_TO_PROJECT1 [unittest arguments]"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Timeout, run_tests, wait_until  # noqa: E402

PROGRAM = None
SESSION = None

MENU = ["Add", "File", "Show"]
REGISTER = "Register of preschools and their toys"
ANSWERS = "Answers to the toy questions"


class ProgramCase(unittest.TestCase):
    """The program started afresh for each test, with a folder of its own for
    files, and the steps the desktop tests share; no test of its own."""

    def setUp(self):
        from running_program import RunningProgram
        self.folder = tempfile.TemporaryDirectory(prefix="toys-files-")
        self.program = RunningProgram(SESSION, PROGRAM, self.folder.name)

    def tearDown(self):
        exit_code, errors = self.program.close()
        self.folder.cleanup()
        self.assertEqual(exit_code, 0, errors)
        self.assertNotIn("ERROR: AddressSanitizer", errors)
        self.assertNotIn("runtime error:", errors)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

    def wait_for_prompt(self, prompt):
        wait_until(lambda: self.program.prompt() == prompt, what=f"the prompt {prompt!r}")

    def wait_for_message_box(self):
        return wait_until(self.program.message_box, what="a message box")

    def assert_soon(self, read, expected):
        """Waits until read() gives expected, and fails with what it gave if
        it never does."""
        try:
            wait_until(lambda: read() == expected, what=f"{expected!r}")
        except Timeout:
            pass
        self.assertEqual(read(), expected)

    def progress_window(self):
        """The X window of the load's progress dialog while it is shown, or None."""
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 str(self.program.process.pid), "--name", "^Preschool$"],
                                env=self.program.session.env, capture_output=True, text=True)
        windows = result.stdout.split()
        return windows[0] if windows else None

    def open_record(self, number):
        """From the menu, Add by the keyboard, the number and Enter: the toys
        to choose from show."""
        p = self.program
        p.keys("Return")  # Add has the focus in the menu
        self.wait_for_prompt("Enter preschool numbers")
        p.type(number)
        p.keys("Return")
        self.wait_for_prompt("Select toys")

    def double_click_blank_entry_at(self, point):
        """Adds preschool 5 and leaves it by a double click at point, where the
        toys' blank entry shows, which brings the menu up under the pointer
        before the second click; waits until that click has been handled. Add
        is chosen by the keyboard, so that no click before the double click is
        near it in time or place."""
        p = self.program
        self.open_record("5")
        p.click_at(point, repeat=2)
        wait_until(lambda: p.showing() == MENU, what="the menu")
        p.handled()

    def add_record_by_keyboard(self, number, toy_downs):
        """Add, the number, Enter, then Down toy_downs times and Enter, then the blank entry."""
        p = self.program
        self.open_record(number)
        p.keys(*["Down"] * toy_downs, "Return", "Home", "Return")
        wait_until(lambda: p.showing() == MENU, what="the menu")


class DesktopTest(ProgramCase):
    def number_then_menu_then_file(self, number, enter):
        """In number entry: the number and Enter, the blank entry, then File, each
        confirmed with the given Enter key."""
        p = self.program
        p.type(number)
        p.keys(enter)
        self.wait_for_prompt("Select toys")
        self.assertRegex(p.register(), r"^Preschool-\d+:\n$")
        p.keys("Home", enter)
        wait_until(lambda: p.showing() == MENU, what="the menu")
        p.keys("Tab", enter)
        self.wait_for_prompt("Enter file name")

    # The Enter that closes an error box is not a keystroke in the entry field
    # that comes back behind it: the user can correct the name. The keyboard
    # alone does it all: Enter clicks the focused button, the arrow keys move
    # through the list and Enter chooses.
    def test_enter_that_closes_an_error_box_leaves_the_name_to_correct(self):
        p = self.program
        self.add_record_by_keyboard("3", 1)
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        p.keys("Tab", "Return")  # File
        self.wait_for_prompt("Enter file name")
        p.type("nosuch/r.txt")
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        p.keys("Down")  # to "save to file": looking, not saving
        p.handled()
        self.assertIsNone(p.message_box())
        p.keys("Return")
        _, texts = self.wait_for_message_box()
        self.assertEqual(texts, ["Cannot create file nosuch/r.txt."])
        p.keys("Return")
        wait_until(lambda: p.message_box() is None, what="the error box to close")
        p.settle()
        self.assertEqual(p.prompt(), "Enter file name")
        self.assertEqual(p.showing(), ["File name"])
        self.assertEqual(p.focused(), "File name")

        p.keys("ctrl+a")
        p.type(self.path("r.txt"))
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        # The list starts afresh, so the same keys do the same thing again.
        p.keys("Down")
        p.handled()
        self.assertIsNone(p.message_box())
        p.keys("Return")
        wait_until(lambda: p.showing() == MENU, what="the menu")
        with open(self.path("r.txt"), "rb") as saved:
            self.assertEqual(saved.read(), b"Preschool-3: kubiky \r\n")

    # Once a step hides the focused control, typed keys reach a shown control,
    # never the hidden register or answer box. The mouse does the steps.
    def test_no_hidden_control_keeps_the_focus(self):
        p = self.program
        p.click("Add")
        self.wait_for_prompt("Enter preschool numbers")
        p.type("7")
        p.keys("Return")
        self.wait_for_prompt("Select toys")
        p.keys("Down", "Return")  # kubiky
        entry_in_view = p.centre_of(p.choice_list())
        p.click_at(p.centre_of(p.control(REGISTER)))
        self.assert_soon(p.focused, REGISTER)
        p.keys("ctrl+Home", "End")
        p.type(" typed")
        self.assert_soon(p.register, "Preschool-7: kubiky typed\n")
        p.keys("BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
        self.assert_soon(p.register, "Preschool-7: kubiky\n")
        p.click_at(entry_in_view)  # "kubiky" again: already there, nothing added
        p.keys("Home")
        p.click_at(entry_in_view)  # the blank entry
        wait_until(lambda: p.showing() == MENU, what="the menu")
        self.assertEqual(p.focused(), "Add")
        p.type("12")
        p.keys("ctrl+a", "Delete", "BackSpace")
        p.handled()
        self.assertEqual(p.register(), "Preschool-7: kubiky \n")

        p.click("Show")
        self.wait_for_prompt("Select function")
        p.click_at(p.centre_of(p.control(ANSWERS)))
        self.assert_soon(p.focused, ANSWERS)
        p.click_at(entry_in_view)  # the blank entry
        wait_until(lambda: p.showing() == MENU, what="the menu")
        self.assertEqual(p.focused(), "Add")
        p.type("typed")
        p.handled()
        self.assertEqual(p.answers(), "")

    # The second click of a double click lands on what the first brought up
    # under the pointer, and must not act there.
    def test_double_click_does_not_fall_through(self):
        p = self.program
        add = p.centre_of(p.control("Add"))
        show = p.centre_of(p.control("Show"))
        self.double_click_blank_entry_at(add)  # where "Add" will appear
        self.assertEqual(p.showing(), MENU)
        self.assertEqual(p.register(), "Preschool-5: \n")

        p.click_at(show, repeat=2)  # the list appears where "Show" was
        self.wait_for_prompt("Select function")
        p.handled()
        self.assertEqual(p.showing(), ["Toy questions", ANSWERS])
        self.assertEqual(p.answers(), "")
        # Two clicks of their own, further apart than a double click (Qt's
        # interval is 400 ms), act twice.
        p.click_at(add)
        wait_until(lambda: p.showing() == MENU, what="the menu")
        time.sleep(0.8)
        p.click_at(add)
        self.wait_for_prompt("Enter preschool numbers")

    # Enter or keypad Enter on a focused button clicks it, and its release does
    # not reach the entry field the button brings up.
    def test_enter_on_a_focused_button_clicks_it(self):
        p = self.program
        self.assertEqual(p.focused(), "Add")
        p.keys("Return")
        self.wait_for_prompt("Enter preschool numbers")
        p.handled()
        self.assertEqual(p.prompt(), "Enter preschool numbers")
        self.assertEqual(p.focused(), "Preschool number")
        self.number_then_menu_then_file("9", "KP_Enter")
        p.settle()
        self.assertEqual(p.prompt(), "Enter file name")

    # A screen reader hears the prompt and its changes, the window's name, what
    # the blank entry does in each mode, and what the field and boxes hold.
    def test_screen_reader_reads_what_the_window_shows(self):
        import pyatspi
        from running_program import pump_pending_events
        p = self.program
        self.assertEqual(p.window.getRole(), pyatspi.ROLE_FRAME)
        self.assertEqual(p.window.name, "Preschool toys")
        title = p.session.xdotool("getwindowname", p.window_id).strip()
        self.assertEqual(title, "Form1")
        self.assertEqual(p.prompt(), "Select mode")

        names = []
        listener = lambda event: names.append(event.source.name)  # noqa: E731
        pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name")
        try:
            p.keys("Return")
            self.wait_for_prompt("Enter preschool numbers")
            wait_until(lambda: pump_pending_events() or "Enter preschool numbers" in names,
                       what="the prompt's new name to be told")
        finally:
            pyatspi.Registry.deregisterEventListener(listener,
                                                     "object:property-change:accessible-name")
        self.assertIn("Enter preschool numbers", names)
        self.assertEqual(p.entries()[0], "Back to the menu")
        self.assertEqual(p.entries()[1:3], ["kubiky", "konstructor"])
        p.type("4")
        self.assert_soon(lambda: p.text_of(p.control("Preschool number")), "4")
        self.number_then_menu_then_file("", "Return")
        self.assertEqual(p.entries()[0], "No operation")
        p.keys("Escape")


ENTRY_ID = "io.github.preschooltoys.Project1"
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                             f"{ENTRY_ID}.desktop")
# The PNG icons of the build, laid out as an installed icon theme
# (share/icons/hicolor/<size>x<size>/apps).
ICON_DATA_DIR = os.environ.get("TOYS_ICON_DATA_DIR", "")


def desktop_entry():
    """The keys of the menu entry's [Desktop Entry] group."""
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        return dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)


class MenuEntryTest(unittest.TestCase):
    """The running window and the menu entry belong together: a desktop shell
    matches them by the X window class (the entry's StartupWMClass) and shows
    the entry's icon, which is also the window's icon."""

    def run_program(self, **environment):
        from running_program import RunningProgram
        folder = tempfile.TemporaryDirectory(prefix="toys-files-")
        self.addCleanup(folder.cleanup)
        program = RunningProgram(SESSION, PROGRAM, folder.name, **environment)

        def close():
            exit_code, errors = program.close()
            self.assertEqual(exit_code, 0, errors)
        self.addCleanup(close)
        return program

    def window_icons(self, program):
        from x_icons import net_wm_icons
        return net_wm_icons(program.x_property("32c", "_NET_WM_ICON"))

    def test_window_class_is_the_entrys_startup_class(self):
        program = self.run_program()
        entry = desktop_entry()
        self.assertEqual(entry["Icon"], ENTRY_ID)
        self.assertEqual(program.x_property("WM_CLASS").split("=", 1)[1].strip(),
                         f'"Project1", "{entry["StartupWMClass"]}"')

    def test_window_icon_is_the_installed_icon(self):
        from x_icons import png_pixels
        self.assertTrue(os.path.isdir(ICON_DATA_DIR), f"no icon folder {ICON_DATA_DIR!r}")
        # The theme's index (hicolor-icon-theme) from the system, the icons from the build.
        program = self.run_program(XDG_DATA_DIRS=f"{ICON_DATA_DIR}:/usr/share")
        icons = self.window_icons(program)
        for size in (48, 256):  # sizes that only the PNGs have
            png = os.path.join(ICON_DATA_DIR, "icons", "hicolor", f"{size}x{size}", "apps",
                               f"{ENTRY_ID}.png")
            self.assertIn((size, size), icons)
            # Qt goes through premultiplied alpha: a colour of a pixel that is
            # not opaque may move by a step or two.
            differences = [max(abs(((shown >> shift) & 0xFF) - ((drawn >> shift) & 0xFF))
                               for shift in (0, 8, 16, 24))
                           for shown, drawn in zip(icons[(size, size)],
                                                   png_pixels(png)[(size, size)])]
            self.assertLessEqual(max(differences), 2,
                                 f"the {size}x{size} window icon is not {png}")

    def test_window_icon_without_an_installed_icon_is_drawn_from_the_svg(self):
        with tempfile.TemporaryDirectory(prefix="toys-no-icons-") as empty:
            program = self.run_program(XDG_DATA_DIRS=empty)
            icons = self.window_icons(program)
        # Qt draws a scalable icon at these sizes for the X server.
        self.assertEqual(sorted(icons), [(16, 16), (32, 32), (64, 64), (128, 128)])
        opaque = [pixel for pixel in icons[(32, 32)] if pixel >> 24 == 0xFF]
        self.assertGreater(len(opaque), 32 * 32 // 4, "the icon is mostly transparent")

    def test_message_box_is_a_dialog_of_the_window_over_its_middle(self):
        program = self.run_program()
        program.keys("Tab", "Return")  # File
        wait_until(lambda: program.prompt() == "Enter file name", what="the file name prompt")
        program.type("r.txt")
        program.keys("Return")
        wait_until(lambda: program.prompt() == "Select operation", what="the operations")
        program.keys("Return")  # the blank entry: "Select any operation"
        boxes = wait_until(lambda: program.x_windows_named("Preschool"), what="the message box")
        box = boxes[0]
        self.assertEqual(program.x_property("WM_TRANSIENT_FOR", window=box).split("#")[-1].strip(),
                         hex(int(program.window_id)))
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", program.x_property("_NET_WM_WINDOW_TYPE", window=box))
        x, y, width, height = program.x_geometry()
        box_x, box_y, box_width, box_height = program.x_geometry(box)
        self.assertLessEqual(abs((box_x + box_width // 2) - (x + width // 2)), 2)
        self.assertTrue(y <= box_y and box_y + box_height <= y + height,
                        f"the box {box_y}..{box_y + box_height} is not within the window's "
                        f"{y}..{y + height}")
        program.keys("Return")
        wait_until(lambda: not program.x_windows_named("Preschool"), what="the box to close")


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
