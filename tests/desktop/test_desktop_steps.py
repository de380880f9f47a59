#!/usr/bin/env python3
"""The real Project1 on an X server, driven through the X server: a long load
stopped by Escape, Cancel or closing the window, with no step run inside it;
the choice list moved by the wheel, its scroll bar and each mouse button; files
and text dropped from another program; and the load's progress under icewm.
Usage: test_desktop_steps.py [--icewm] PATH_TO_PROJECT1 PATH_TO_DRAG_SOURCE"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_desktop as base  # noqa: E402
from desktop_session import DesktopSession, wait_until  # noqa: E402

DRAG_SOURCE = None
MENU = base.MENU
REGISTER = base.REGISTER
ANSWERS = base.ANSWERS
# Long enough to load in pieces for a good while (about three seconds), so
# its progress shows and a click on its Cancel lands before the load ends.
LONG_REGISTER_LINES = 1_000_000
# The progress watched by screenshots: long enough for dozens of them on a
# quiet machine, so that a busy one, slowing them down, still takes several.
WATCHED_REGISTER_LINES = LONG_REGISTER_LINES
LOAD_TIMEOUT = 120
# Screenshots of the progress taken one after the other as soon as it shows.
PROGRESS_FIRST_SHOTS = 5


def long_register(lines=LONG_REGISTER_LINES):
    return b"".join(b"Preschool-%d: kukly lego \r\n" % number
                    for number in range(1, lines + 1))


class StepsCase(unittest.TestCase):
    """The program started afresh for each test, as test_desktop.py starts it."""
    setUp = base.DesktopTest.setUp
    tearDown = base.DesktopTest.tearDown
    path = base.DesktopTest.path
    wait_for_prompt = base.DesktopTest.wait_for_prompt
    wait_for_message_box = base.DesktopTest.wait_for_message_box
    add_record_by_keyboard = base.DesktopTest.add_record_by_keyboard

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

    def progress_window(self):
        """The X window of the load's progress dialog while it is shown, or None."""
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 str(self.program.process.pid), "--name", "^Preschool$"],
                                env=self.program.session.env, capture_output=True, text=True)
        windows = result.stdout.split()
        return windows[0] if windows else None

    def wait_for_progress(self):
        """Waits until the load's progress shows, and has the keyboard, as a
        modal dialog would."""
        window = wait_until(self.progress_window, timeout=LOAD_TIMEOUT,
                            what="the load's progress")
        session = self.program.session
        wait_until(lambda: session.xdotool("getactivewindow").strip() == window,
                   what="the progress to have the keyboard")
        return window

    def progress_dialog(self):
        """The progress dialog as a screen reader sees it."""
        import pyatspi
        app = self.program.app
        for index in range(app.childCount):
            child = app.getChildAtIndex(index)
            if child is not None and child.getRole() == pyatspi.ROLE_DIALOG:
                return child
        return None

    def start_loading(self, name):
        """From the menu, by the keyboard: File, the name, Enter, End, Enter."""
        p = self.program
        p.keys("Tab", "Return")
        self.wait_for_prompt("Enter file name")
        p.type(self.path(name))
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        p.keys("End")
        self.program.session.xdotool("key", "--clearmodifiers", "Return")

    def list_scroll_bar_arrow(self, down):
        """Where the down (or up) arrow of the choice list's scroll bar is."""
        extents = self.program.choice_list().queryComponent().getExtents(0)
        x = extents.x + extents.width - 6
        y = extents.y + extents.height - 5 if down else extents.y + 5
        return x, y

    def wheel(self, point, notches, down=True):
        x, y = point
        self.program.session.xdotool("mousemove", str(x), str(y))
        for _ in range(notches):
            self.program.session.xdotool("click", "5" if down else "4")
        self.program.settle()

    def shown_entry(self):
        """The one entry of the choice list that a screen reader is told is showing."""
        import pyatspi
        entries = self.program.choice_list()
        showing = [entries.getChildAtIndex(i).name for i in range(entries.childCount)
                   if entries.getChildAtIndex(i).getState().contains(pyatspi.STATE_SHOWING)]
        self.assertEqual(len(showing), 1, showing)
        return showing[0]


class LongLoadTest(StepsCase):
    def setUp(self):
        StepsCase.setUp(self)
        self.write("long.txt", long_register())

    # Escape stops the load: the register is as it was, and the keys after it
    # act on the file name that comes back, never on the list in the middle of
    # the load (where Up, Enter used to save half the register over the file).
    def test_escape_stops_the_load_and_keeps_the_register(self):
        p = self.program
        self.add_record_by_keyboard("3", 1)
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        self.start_loading("long.txt")
        self.wait_for_progress()
        p.keys("Escape")
        self.wait_for_prompt("Enter file name")
        wait_until(lambda: self.progress_window() is None, what="the progress to go")
        self.assertEqual(p.showing(), ["File name"])
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        p.keys("Up", "Return")
        self.wait_for_prompt("Select operation")
        self.assertEqual(self.read("long.txt"), long_register())
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        self.assertIsNone(p.message_box())

    # With the mouse alone: the wheel shows "load from file", a click loads,
    # and a click on Cancel stops it.
    def test_cancel_button_stops_the_load(self):
        p = self.program
        p.click("File")
        self.wait_for_prompt("Enter file name")
        p.type(self.path("long.txt"))
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        entry = p.centre_of(p.choice_list())
        self.wheel(entry, 2)
        self.assertEqual(self.shown_entry(), "load from file")
        p.session.xdotool("click", "1")
        self.wait_for_progress()
        cancel = wait_until(lambda: self.cancel_button(), what="the Cancel button")
        p.click_at(p.centre_of(cancel))
        self.wait_for_prompt("Enter file name")
        self.assertEqual(p.register(), "")
        self.assertEqual(self.read("long.txt"), long_register())

    # The progress is whole from the moment it shows: its text, bar and
    # Cancel, never an empty box while the load goes on behind it.
    def test_progress_is_whole_as_soon_as_it_shows(self):
        self.start_loading("long.txt")
        window = wait_until(self.progress_window, timeout=LOAD_TIMEOUT,
                            what="the load's progress")
        shots = []
        for _ in range(PROGRESS_FIRST_SHOTS):
            shots.append(subprocess.run(["import", "-window", window, "png:-"],
                                        env=self.program.session.env, capture_output=True,
                                        check=True).stdout)
        # The share of dark pixels: the text and the frames of the bar and the button.
        dark = [float(subprocess.run(["convert", "png:-", "-colorspace", "gray", "-threshold",
                                      "50%", "-negate", "-format", "%[fx:mean]", "info:"],
                                     input=shot, capture_output=True, check=True).stdout)
                for shot in shots]
        self.assertGreater(min(dark), 0.005, dark)

    def cancel_button(self):
        import pyatspi
        dialog = self.progress_dialog()
        if dialog is None:
            return None
        for index in range(dialog.childCount):
            child = dialog.getChildAtIndex(index)
            if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name == "Cancel":
                return child
        return None

    # Closing the window during the load (its close button, where a modal
    # dialog used to drop the click) asks nothing: the load stops and the
    # program ends (tearDown checks its exit code), the file untouched.
    def test_closing_the_window_during_the_load_ends_the_program(self):
        p = self.program
        self.start_loading("long.txt")
        self.wait_for_progress()
        # The close button at the right end of openbox's title bar, just above
        # the window (xwininfo, unlike xdotool, places a framed window right).
        info = subprocess.run(["xwininfo", "-id", p.window_id], env=p.session.env,
                              capture_output=True, text=True, check=True).stdout
        place = {key.strip(): value.strip() for key, value in
                 (line.split(":", 1) for line in info.splitlines() if ":" in line)}
        left, top = int(place["Absolute upper-left X"]), int(place["Absolute upper-left Y"])
        p.session.xdotool("mousemove", str(left + int(place["Width"]) - 10), str(top - 10),
                          "click", "1")
        # The load stops: it never gets to its end, where the menu would show.
        deadline = time.monotonic() + LOAD_TIMEOUT
        menu_seen = False
        while p.process.poll() is None and time.monotonic() < deadline:
            try:
                menu_seen = menu_seen or p.showing() == MENU
            except Exception:  # the program is going; its accessible with it
                pass
            time.sleep(0.05)
        p.process.wait(timeout=10)
        self.assertFalse(menu_seen)
        self.assertEqual(self.read("long.txt"), long_register())


class ChoiceListTest(StepsCase):
    # The wheel and the scroll bar's arrows move what is shown and highlighted
    # together; Enter chooses exactly the entry shown, and a screen reader is
    # told only that entry is showing.
    def test_wheel_and_scroll_bar_move_what_enter_chooses(self):
        p = self.program
        stored = b"Preschool-1: kukly \r\nPreschool-2: lego \r\n"
        self.write("two.txt", stored)
        self.add_record_by_keyboard("9", 2)
        p.keys("Tab", "Return")
        self.wait_for_prompt("Enter file name")
        p.type(self.path("two.txt"))
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        p.keys("Down")
        self.assertEqual(self.shown_entry(), "save to file")
        self.wheel(p.centre_of(p.choice_list()), 1)
        self.assertEqual(self.shown_entry(), "load from file")
        p.keys("Return")
        wait_until(lambda: p.showing() == MENU, what="the menu")
        self.assertEqual(self.read("two.txt"), stored)
        self.assertEqual(p.register(), "Preschool-1: kukly \nPreschool-2: lego \n")

        p.keys("Return")  # Add
        self.wait_for_prompt("Enter preschool numbers")
        p.type("4")
        p.keys("Return")
        self.wait_for_prompt("Select toys")
        self.wheel(p.centre_of(p.choice_list()), 3)
        self.assertEqual(self.shown_entry(), "kukly")
        p.keys("Return")
        self.assertTrue(p.register().endswith("Preschool-4: kukly\n"), p.register())
        p.keys("Home", "Return")
        wait_until(lambda: p.showing() == MENU, what="the menu")

        p.click("Show")
        self.wait_for_prompt("Select function")
        p.keys("Down")
        p.click_at(self.list_scroll_bar_arrow(down=True))
        self.assertEqual(self.shown_entry(), "Present in all preschool")
        p.keys("Return")
        self.assertTrue(p.answers().startswith("Present in all preschool \n"), p.answers())
        p.click_at(self.list_scroll_bar_arrow(down=False))
        self.assertEqual(self.shown_entry(), "Full toys list in all preschool")

    # Only a left press and release on one entry chooses: right and middle
    # clicks, and a press dragged off the list and held there, choose nothing.
    def test_only_a_left_click_chooses(self):
        p = self.program
        self.write("kept.txt", b"Preschool-5: lego \r\n")
        p.click("File")
        self.wait_for_prompt("Enter file name")
        p.type(self.path("kept.txt"))
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        entry = p.centre_of(p.choice_list())
        self.wheel(entry, 1)
        self.assertEqual(self.shown_entry(), "save to file")
        for button in ("3", "2"):
            p.session.xdotool("click", button)
            p.settle()
            self.assertEqual(p.prompt(), "Select operation")
            self.assertIsNone(p.message_box())
        # A left press released off the list.
        x, y = entry
        p.session.xdotool("mousedown", "1")
        p.session.xdotool("mousemove", str(x), str(y + 80))
        p.session.xdotool("mouseup", "1")
        p.settle()
        self.assertEqual(p.prompt(), "Select operation")
        self.assertEqual(self.read("kept.txt"), b"Preschool-5: lego \r\n")
        self.assertEqual(p.register(), "")
        self.assertEqual(self.shown_entry(), "save to file")

    def test_a_press_dragged_off_the_list_chooses_nothing(self):
        p = self.program
        p.click("Add")
        self.wait_for_prompt("Enter preschool numbers")
        p.type("8")
        p.keys("Return")
        self.wait_for_prompt("Select toys")
        x, y = p.centre_of(p.choice_list())
        for button in ("3", "2"):
            p.session.xdotool("mousemove", str(x), str(y), "click", button)
            p.settle()
        self.assertEqual(p.showing(), ["Toys", REGISTER])
        p.session.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        for step in range(1, 7):
            p.session.xdotool("mousemove", str(x), str(y + 10 * step))
            time.sleep(0.05)
        time.sleep(1.0)
        p.session.xdotool("mouseup", "1")
        p.settle()
        self.assertEqual(p.register(), "Preschool-8:\n")
        self.assertEqual(p.showing(), ["Toys", REGISTER])
        self.assertEqual(self.shown_entry(), "Back to the menu")
        p.click_at((x, y))
        wait_until(lambda: p.showing() == MENU, what="the menu")
        self.assertEqual(p.register(), "Preschool-8: \n")

    # The second press of a double click that brought the menu up under the
    # pointer is dropped, and the focus stays where the step put it.
    def test_dropped_press_leaves_the_focus_where_it_was(self):
        p = self.program
        show = p.centre_of(p.control("Show"))
        p.click("Add")
        self.wait_for_prompt("Enter preschool numbers")
        p.type("5")
        p.keys("Return")
        self.wait_for_prompt("Select toys")
        p.click_at(show, repeat=2)  # the blank entry shows where "Show" will appear
        wait_until(lambda: p.showing() == MENU, what="the menu")
        p.settle()
        self.assertEqual(p.focused(), "Add")
        self.assertEqual(p.prompt(), "Select toys")


class DropTest(StepsCase):
    def drag_from_another_program(self, kind, value, target):
        """Starts a drag of a file or a text in another program's window and
        drops it on target, all through the X server's pointer."""
        session = self.program.session
        env = dict(session.env, QT_QPA_PLATFORM="xcb")
        # As for the program (see RunningProgram): libxkbcommon-x11 trips strict
        # string checks of AddressSanitizer.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = ":".join(option for option in env["ASAN_OPTIONS"].split(":")
                                           if not option.startswith("strict_string_checks"))
        source = subprocess.Popen([DRAG_SOURCE, kind, value], env=env, stderr=subprocess.DEVNULL)
        try:
            window = wait_until(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^drag source$"],
                env=session.env, capture_output=True, text=True).stdout.split(),
                what="the drag source")[0]
            geometry = dict(line.split("=") for line in session.xdotool(
                "getwindowgeometry", "--shell", window).split())
            start = (int(geometry["X"]) + 40, int(geometry["Y"]) + 40)
            session.xdotool("mousemove", str(start[0]), str(start[1]))
            time.sleep(0.2)
            session.xdotool("mousedown", "1")
            for step in range(1, 21):
                x = start[0] + (target[0] - start[0]) * step // 20
                y = start[1] + (target[1] - start[1]) * step // 20
                session.xdotool("mousemove", str(x), str(y))
                time.sleep(0.03)
            time.sleep(0.3)
            session.xdotool("mouseup", "1")
            self.program.settle()
            time.sleep(0.3)
        finally:
            source.terminate()
            source.wait(timeout=10)
        self.program.settle()

    # A file dropped on the register is refused; dropped text is typed in.
    def test_file_dropped_on_the_register_is_refused_and_text_is_taken(self):
        p = self.program
        self.write("dropped.txt", b"Preschool-1: lego \r\n")
        p.click("Add")
        self.wait_for_prompt("Enter preschool numbers")
        p.type("6")
        p.keys("Return")
        self.wait_for_prompt("Select toys")
        register = p.centre_of(p.control(REGISTER))
        self.drag_from_another_program("file", self.path("dropped.txt"), register)
        self.assertEqual(p.register(), "Preschool-6:\n")
        self.drag_from_another_program("text", "dropped text", register)
        self.assertIn("dropped text", p.register())


class IcewmProgressTest(StepsCase):
    """Under icewm, which showed the progress dialog black at the end of a load."""

    def black_share_of_window(self):
        """The share of the window's pixels on screen that are black."""
        session = self.program.session
        geometry = dict(line.split("=") for line in session.xdotool(
            "getwindowgeometry", "--shell", self.program.window_id).split())
        crop = f"{geometry['WIDTH']}x{geometry['HEIGHT']}+{geometry['X']}+{geometry['Y']}"
        shot = subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", "png:-"],
                              env=session.env, capture_output=True, check=True).stdout
        result = subprocess.run(["convert", "png:-", "-colorspace", "gray", "-threshold", "2%",
                                 "-negate", "-format", "%[fx:mean]", "info:"],
                                input=shot, capture_output=True, check=True)
        return float(result.stdout)

    # While the load runs and as it ends, the window and the dialog over it are
    # painted: the dialog is never left on screen black while the program is
    # busy with the load's last step.
    def test_progress_is_painted_until_it_goes(self):
        p = self.program
        self.write("long.txt", long_register(WATCHED_REGISTER_LINES))
        self.start_loading("long.txt")
        self.wait_for_progress()
        # Once it has been painted a first time.
        time.sleep(0.5)
        shares = []
        deadline = time.monotonic() + LOAD_TIMEOUT
        while time.monotonic() < deadline:
            shares.append(self.black_share_of_window())
            if self.progress_window() is None and p.showing() == MENU:
                break
        self.assertEqual(p.showing(), MENU)
        self.assertGreater(len(shares), 3)
        self.assertLess(max(shares), 0.05, shares)


def main():
    """Runs the tests under openbox, or with --icewm those under icewm (each
    in a process of its own: the accessibility client keeps the first bus it
    was given)."""
    global DRAG_SOURCE
    arguments = [argument for argument in sys.argv[1:] if argument != "--icewm"]
    if len(arguments) < 2:
        sys.exit(__doc__)
    base.PROGRAM = os.path.abspath(arguments[0])
    DRAG_SOURCE = os.path.abspath(arguments[1])
    if "--icewm" in sys.argv:
        session, classes = DesktopSession(window_manager=("icewm",)), [IcewmProgressTest]
    else:
        session, classes = DesktopSession(), [LongLoadTest, ChoiceListTest, DropTest]
    base.SESSION = session.start()
    try:
        suite = unittest.TestSuite()
        for case in classes:
            suite.addTests(unittest.TestLoader().loadTestsFromTestCase(case))
        ok = unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()
    finally:
        session.stop()
    leftovers = session.leftover_processes()
    if leftovers:
        print(f"processes left behind: {leftovers}", file=sys.stderr)
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
