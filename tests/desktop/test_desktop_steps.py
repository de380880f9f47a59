#!/usr/bin/env python3
"""The real Project1 on an X server, driven through the X server: a long load
stopped by Escape, Cancel or closing the window, with no step run inside it;
the choice list moved by the wheel, its scroll bar and each mouse button; files
and text dropped from another program; and the load's progress under icewm.
Usage: test_desktop_steps.py [--icewm] PATH_TO_PROJECT1 PATH_TO_DRAG_SOURCE"""

import contextlib
import math
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_desktop as base  # noqa: E402
from desktop_session import (DesktopSession, qt_client_environment, run_tests,  # noqa: E402
                             wait_until)

DRAG_SOURCE = None
MENU = base.MENU
REGISTER = base.REGISTER
ANSWERS = base.ANSWERS
# Long enough to load in many pieces, so that its progress shows with most of
# them still to go (the tests then hold the program still while they act on
# the progress: see held()).
LONG_REGISTER_LINES = 1_000_000
# The most lines of long_register() the register takes (64 MiB as a file).
MOST_REGISTER_LINES = 2_000_000
LOAD_TIMEOUT = 120
# Screenshots of the progress taken one after the other as soon as it shows.
PROGRESS_FIRST_SHOTS = 5


def long_register(lines=LONG_REGISTER_LINES, toys=b"kukly lego"):
    return b"".join(b"Preschool-%d: %s \r\n" % (number, toys)
                    for number in range(1, lines + 1))


class StepsCase(base.ProgramCase):
    @contextlib.contextmanager
    def held(self):
        """Holds the program still (SIGSTOP) while the test gives its input,
        which waits in the X server for it, then lets it go on (SIGCONT): a
        load it is in the middle of has as many pieces to go when the input
        reaches it as when the hold began, however busy the machine. Nothing
        inside may wait for the program (no accessibility call)."""
        os.kill(self.program.process.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.program.process.pid, signal.SIGCONT)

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

    def assert_dialog_frame(self, window, allowed_actions=True):
        """The window asks for a dialog's frame: a dialog of the program's window
        whose Motif hints offer no minimise or maximise, and, where the window
        manager follows them (icewm; openbox gives every dialog both buttons),
        no such action is allowed."""
        p = self.program
        self.assertEqual(p.x_property("WM_TRANSIENT_FOR", window=window).split("#")[-1].strip(),
                         hex(int(p.window_id)))
        types = p.x_property("_NET_WM_WINDOW_TYPE", window=window).split("=", 1)[1]
        self.assertEqual(types.split(",")[0].strip(), "_NET_WM_WINDOW_TYPE_DIALOG")
        hints = p.x_property("_MOTIF_WM_HINTS", window=window).split("=", 1)[1].split(",")
        flags, functions, decorations = (int(value, 16) for value in hints[:3])
        self.assertEqual(flags & 0x3, 0x3, "the hints name the functions and decorations")
        self.assertEqual(functions & 0x18, 0, "a minimise or maximise function")
        self.assertEqual(decorations & 0x60, 0, "a minimise or maximise button")
        if allowed_actions:
            actions = p.x_property("_NET_WM_ALLOWED_ACTIONS", window=window)
            self.assertNotIn("_NET_WM_ACTION_MINIMIZE", actions)
            self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", actions)

    def dialog_frames_of_progress_and_message_box(self, allowed_actions):
        """The load's progress, then the "Select any operation" box, each framed as a dialog."""
        p = self.program
        self.write("long.txt", long_register())
        self.start_loading("long.txt")
        progress = self.wait_for_progress()
        # The frame is the window manager's, read from the X server alone.
        with self.held():
            self.assert_dialog_frame(progress, allowed_actions)
            p.session.xdotool("key", "--clearmodifiers", "Escape")
        self.wait_for_prompt("Enter file name")
        p.keys("Return")
        self.wait_for_prompt("Select operation")
        p.keys("Return")  # the blank entry
        box = wait_until(lambda: p.x_windows_named("Preschool"), what="the message box")[0]
        self.assert_dialog_frame(box, allowed_actions)
        p.keys("Return")
        wait_until(lambda: not p.x_windows_named("Preschool"), what="the box to close")

    def start_loading(self, name):
        """From the menu, by the keyboard: File, the name, Enter, End, Enter."""
        p = self.program
        p.keys("Tab", "Return")
        self.wait_for_prompt("Enter file name")
        p.keys("ctrl+a")  # over the name of a load before
        p.type(self.path(name))
        p.keys("Return")
        # (The menu after a load has the same prompt.)
        wait_until(lambda: "File operations" in p.showing(), what="the file operations")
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

    def hold_until_a_plain_list_scrolls(self, over):
        """Waits until a plain Qt list in the place of the accessible over,
        pressed now and dragged to where the pointer is, has scrolled
        (drag_source.cpp's list)."""
        import pyatspi
        extents = over.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        reference = subprocess.Popen(
            [DRAG_SOURCE, "list", str(extents.x), str(extents.y), str(extents.width),
             str(extents.height)], env=qt_client_environment(self.program.session.env),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        told = []
        threading.Thread(target=lambda: told.extend(line.strip() for line in reference.stdout),
                         daemon=True).start()
        try:
            wait_until(lambda: "scrolled" in told, what="a plain list to scroll")
        finally:
            reference.terminate()
            reference.wait(timeout=10)

    def shown_entry(self):
        """The one entry of the choice list that a screen reader is told is showing."""
        shown = self.program.shown_entry()
        self.assertIsNotNone(shown)
        return shown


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
        with self.held():
            p.session.xdotool("key", "--clearmodifiers", "Escape")
        self.wait_for_prompt("Enter file name")
        wait_until(lambda: self.progress_window() is None, what="the progress to go")
        self.assertEqual(p.showing(), ["File name"])
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        p.keys("Up", "Return")
        self.wait_for_prompt("Select operation")
        self.assertEqual(self.read("long.txt"), long_register())
        self.assertEqual(p.register(), "Preschool-3: kubiky \n")
        self.assertIsNone(p.message_box())

    # The progress and message boxes ask for a dialog's frame (openbox still
    # gives them its minimise and maximise buttons).
    def test_dialogs_ask_for_a_dialogs_frame(self):
        self.dialog_frames_of_progress_and_message_box(allowed_actions=False)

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
        self.assert_soon(p.shown_entry, "load from file")
        p.session.xdotool("click", "1")
        self.wait_for_progress()
        cancel = p.centre_of(wait_until(lambda: self.cancel_button(), what="the Cancel button"))
        with self.held():
            p.session.xdotool("mousemove", str(cancel[0]), str(cancel[1]), "click", "1")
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
        with self.held():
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
        self.assert_soon(p.shown_entry, "save to file")
        self.wheel(p.centre_of(p.choice_list()), 1)
        self.assert_soon(p.shown_entry, "load from file")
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
        self.assert_soon(p.shown_entry, "kukly")
        p.keys("Return")
        wait_until(lambda: p.register().endswith("Preschool-4: kukly\n"),
                   what="kukly in the register")
        p.keys("Home", "Return")
        wait_until(lambda: p.showing() == MENU, what="the menu")

        p.click("Show")
        self.wait_for_prompt("Select function")
        p.keys("Down")
        self.assert_soon(p.shown_entry, "Full toys list in all preschool")
        p.click_at(self.list_scroll_bar_arrow(down=True))
        self.assert_soon(p.shown_entry, "Present in all preschool")
        p.keys("Return")
        wait_until(lambda: p.answers().startswith("Present in all preschool \n"),
                   what="the answer")
        p.click_at(self.list_scroll_bar_arrow(down=False))
        self.assert_soon(p.shown_entry, "Full toys list in all preschool")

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
        self.assert_soon(p.shown_entry, "save to file")
        for button in ("3", "2"):
            p.session.xdotool("click", button)
            p.handled()
            self.assertEqual(p.prompt(), "Select operation")
            self.assertIsNone(p.message_box())
        # A left press released off the list.
        x, y = entry
        p.session.xdotool("mousedown", "1")
        p.session.xdotool("mousemove", str(x), str(y + 80))
        p.session.xdotool("mouseup", "1")
        p.handled()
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
        p.handled()
        self.assertEqual(p.showing(), ["Toys", REGISTER])
        p.session.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        for step in range(1, 7):
            p.session.xdotool("mousemove", str(x), str(y + 10 * step))
        # Held until a plain Qt list over the program's, pressed after it and
        # dragged off the same way, has scrolled by itself.
        self.hold_until_a_plain_list_scrolls(p.choice_list())
        p.session.xdotool("mouseup", "1")
        p.handled()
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
        self.double_click_blank_entry_at(show)  # where "Show" will appear
        self.assertEqual(p.focused(), "Add")
        self.assertEqual(p.prompt(), "Select toys")


class DropTest(StepsCase):
    def drag_from_another_program(self, kind, value, target):
        """Starts a drag of a file or a text in another program's window and
        drops it on target, all through the X server's pointer, each move made
        once the one before has been seen through what the source tells
        (drag_source.cpp). Returns whether the target took the drop."""
        session = self.program.session
        env = qt_client_environment(session.env)
        source = subprocess.Popen([DRAG_SOURCE, kind, value], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        told = []
        threading.Thread(target=lambda: told.extend(line.strip() for line in source.stdout),
                         daemon=True).start()

        def wait_for_word(prefix, what, after=0):
            return wait_until(lambda: next((line for line in told[after:]
                                            if line.startswith(prefix)), None), what=what)
        try:
            wait_for_word("painted", "the drag source to be painted")
            window = wait_until(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^drag source$"],
                env=session.env, capture_output=True, text=True).stdout.split(),
                what="the drag source")[0]
            geometry = dict(line.split("=") for line in session.xdotool(
                "getwindowgeometry", "--shell", window).split())
            start = (int(geometry["X"]) + 40, int(geometry["Y"]) + 40)
            session.xdotool("mousemove", str(start[0]), str(start[1]), "mousedown", "1")
            wait_for_word("started", "the drag to start")
            for step in range(1, 21):
                before_last = len(told)
                x = start[0] + (target[0] - start[0]) * step // 20
                y = start[1] + (target[1] - start[1]) * step // 20
                session.xdotool("mousemove", str(x), str(y))
            # The source asks the target about one place at a time and drops
            # the moves made while it waits, so the first answer after the
            # last move may be to a place before it; a move made once that
            # answer is in is asked about, and the answer to it (or to the
            # last move, asked in its stead) is to a place over the target.
            wait_for_word("answered", "the target to answer the drag", after=before_last)
            seen = len(told)
            session.xdotool("mousemove", str(target[0] + 1), str(target[1]))
            wait_for_word("answered", "the target to answer the drag", after=seen)
            session.xdotool("mouseup", "1")
            ended = wait_for_word("ended", "the drag to end")
            if ended == "ended copy":
                wait_for_word("finished", "the target to fetch what was dropped")
        finally:
            source.terminate()
            source.wait(timeout=10)
        self.program.handled()
        return ended == "ended copy"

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
        self.assertFalse(self.drag_from_another_program("file", self.path("dropped.txt"), register))
        self.assertEqual(p.register(), "Preschool-6:\n")
        self.assertTrue(self.drag_from_another_program("text", "dropped text", register))
        wait_until(lambda: "dropped text" in p.register(), what="the dropped text")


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

    def load_to_its_end(self, name):
        """Loads the file from the menu and returns how long it took, from
        the Enter that chose the load to the menu's return."""
        started = time.monotonic()
        self.start_loading(name)
        wait_until(lambda: self.program.showing() == MENU, timeout=LOAD_TIMEOUT,
                   what="the load to end")
        return time.monotonic() - started

    def lines_for_shots(self, shots):
        """Lines of a register whose load takes as long as this many
        screenshots, on this machine as it is now: a load's time is measured,
        and so is a screenshot's, and the register sized from both."""
        # Other toys than the register's that follows, which a load would
        # otherwise find there already and leave.
        self.write("measured.txt", long_register(toys=b"lego kukly"))
        took = self.load_to_its_end("measured.txt")
        started = time.monotonic()
        for _ in range(3):
            self.black_share_of_window()
        shot = (time.monotonic() - started) / 3
        wanted = math.ceil(LONG_REGISTER_LINES * shots * shot / took)
        return min(max(wanted, LONG_REGISTER_LINES), MOST_REGISTER_LINES)

    # The progress and message boxes get a dialog's frame: a close button only.
    def test_dialogs_get_a_dialogs_frame(self):
        self.dialog_frames_of_progress_and_message_box(allowed_actions=True)

    # While the load runs and as it ends, the window and the dialog over it are
    # painted: the dialog is never left on screen black while the program is
    # busy with the load's last step.
    def test_progress_is_painted_until_it_goes(self):
        p = self.program
        # Enough for a dozen screenshots during the load, twice over.
        self.write("long.txt", long_register(self.lines_for_shots(24)))
        self.start_loading("long.txt")
        self.wait_for_progress()
        # Once it has been painted a first time.
        wait_until(lambda: self.black_share_of_window() < 0.05, timeout=LOAD_TIMEOUT,
                   what="the window and the progress to be painted")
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
    DRAG_SOURCE = os.path.abspath(arguments.pop(1))
    if "--icewm" in sys.argv:
        session, classes = DesktopSession(window_manager=("icewm",)), [IcewmProgressTest]
    else:
        session, classes = DesktopSession(), [LongLoadTest, ChoiceListTest, DropTest]
    run_tests(sys.modules[__name__], classes, settings=base, session=session, arguments=arguments)


if __name__ == "__main__":
    main()
