"""The real Project1 in a desktop session, seen as a screen reader sees it."""

import subprocess

from desktop_session import qt_client_environment, wait_until

# Imported only once the session's bus is in the environment (see DesktopSession.start).
import pyatspi
from gi.repository import Atspi, GLib


def _named_child(parent, name, role=None):
    for index in range(parent.childCount):
        child = parent.getChildAtIndex(index)
        if child is not None and child.name == name and (role is None or child.getRole() == role):
            return child
    return None


class RunningProgram:
    """Starts the program, finds its window through AT-SPI and reads its controls."""

    def __init__(self, session, program, folder, screen_reader=False, **environment):
        """environment: variables set for the program on top of the session's."""
        self.session = session
        env = qt_client_environment(dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                         **environment))
        # With a screen reader listening to keys, Qt 6.4's AT-SPI adaptor keeps
        # a copy of each key until the reader has seen it and never frees one
        # whose widget is gone by then (the Enter that closes a message box),
        # so leaks are not looked for under AddressSanitizer then.
        if screen_reader and "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = ":".join(
                "detect_leaks=0" if option.startswith("detect_leaks") else option
                for option in env["ASAN_OPTIONS"].split(":"))
        self.process = subprocess.Popen([program], cwd=folder, env=env,
                                        stderr=subprocess.PIPE)
        self.window_id = wait_until(self._x_window, what="the window on the X server")
        self.app = wait_until(self._application, what="the program on the accessibility bus")
        self.app.set_cache_mask(Atspi.Cache.NONE)
        self.window = wait_until(lambda: _named_child(self.app, "Preschool toys"),
                                 what="the window's accessible")
        wait_until(lambda: self.focused() is not None, what="the keyboard focus in the window")

    def _x_window(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                 str(self.process.pid), "--name", "^Form1$"],
                                env=self.session.env, capture_output=True, text=True)
        return result.stdout.split()[0] if result.stdout.split() else None

    def x_property(self, *name, window=None):
        """The X property of the window (the main one unless given), as xprop prints
        it; name may have a format first, such as "32c" "_NET_WM_ICON"."""
        return subprocess.run(["xprop", "-id", window or self.window_id, "-notype", *name],
                              env=self.session.env, capture_output=True, text=True,
                              check=True).stdout

    def x_geometry(self, window=None):
        """(x, y, width, height) of the window on the screen, frame left out."""
        values = {}
        for line in subprocess.run(["xwininfo", "-id", window or self.window_id],
                                   env=self.session.env, capture_output=True, text=True,
                                   check=True).stdout.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return tuple(int(values[key]) for key in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def x_windows_named(self, name):
        """The program's shown X windows with this title."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                 str(self.process.pid), "--name", f"^{name}$"],
                                env=self.session.env, capture_output=True, text=True)
        # xdotool's --name also matches a window whose name only the session
        # gave it, so each title is read again.
        return [window for window in result.stdout.split()
                if self.session.xdotool("getwindowname", window).strip() == name]

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                continue
        return None

    def close(self):
        """Closes the window as a user does (Alt+F4 through the window manager) and
        returns the program's exit code and what it wrote to its error output."""
        if self.process.poll() is None:
            self.session.xdotool("windowactivate", "--sync", self.window_id)
            self.session.xdotool("key", "--clearmodifiers", "alt+F4")
        try:
            _, errors = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, errors = self.process.communicate()
        return self.process.returncode, errors.decode(errors="replace")

    # What a screen reader reads.

    def control(self, name):
        """The window's control by accessible name (a button by its text, the
        prompt by what it says, the boxes and field by their names)."""
        return _named_child(self.window, name)

    def controls(self):
        # A child asked for while the window's children change (a dialog
        # coming or going) may come back as None: it is not a control.
        children = (self.window.getChildAtIndex(i) for i in range(self.window.childCount))
        return [child for child in children if child is not None]

    def prompt(self):
        labels = [c for c in self.controls() if c.getRole() == pyatspi.ROLE_LABEL]
        return labels[0].name if labels else None

    @staticmethod
    def is_showing(accessible):
        return accessible.getState().contains(pyatspi.STATE_SHOWING)

    def showing(self):
        """Names of the shown controls besides the prompt, in the window's order."""
        return [c.name for c in self.controls()
                if c.getRole() != pyatspi.ROLE_LABEL and self.is_showing(c)]

    def focused(self):
        for control in self.controls():
            if control.getState().contains(pyatspi.STATE_FOCUSED):
                return control.name
        return None

    @staticmethod
    def text_of(accessible):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)

    def register(self):
        return self.text_of(self.control("Register of preschools and their toys"))

    def answers(self):
        return self.text_of(self.control("Answers to the toy questions"))

    def choice_list(self):
        return [c for c in self.controls() if c.getRole() == pyatspi.ROLE_LIST][0]

    def entries(self):
        """The choice list's entries as a screen reader names them."""
        entries = self.choice_list()
        return [entries.getChildAtIndex(i).name for i in range(entries.childCount)]

    def message_box(self):
        """(title, text) of an open message box of the program, or None."""
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if child is None or child.getRole() not in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                continue
            texts = [child.getChildAtIndex(i).name for i in range(child.childCount)
                     if child.getChildAtIndex(i).getRole() == pyatspi.ROLE_LABEL]
            return child.name, [t for t in texts if t]
        return None

    def centre_of(self, accessible):
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    # Input through the X server, as a user gives it.

    def keys(self, *keys):
        for key in keys:
            self.session.xdotool("key", "--clearmodifiers", key)
            self.settle()

    def type(self, text):
        self.session.xdotool("type", "--delay", "20", text)
        self.settle()

    def click_at(self, point, repeat=1):
        x, y = point
        # (mousemove --sync would wait for ever when the pointer is already there)
        self.session.xdotool("mousemove", str(x), str(y), "click", "--repeat", str(repeat),
                             "--delay", "60", "1")
        self.settle()

    def click(self, name):
        self.click_at(self.centre_of(self.control(name)))

    def settle(self):
        """A round trip to the program through the accessibility bus, and the
        accessibility client's pending events delivered. It says nothing of
        whether the program has yet handled the input sent before it: a check
        that something did not happen waits for handled() first, any other
        check waits until what it looks for is seen."""
        wait_until(lambda: self.app.childCount >= 0, what="the program to answer")
        pump_pending_events()

    def handled(self):
        """Waits until the program has handled every input sent before. The X
        server hands the program its input in order, so once two keys sent
        after it have had their effect, one undoing the other, the input before
        them has had its own: in a list Down and Up (or Up and Down at its
        end) move what it shows and bring it back; in an empty field a digit
        and BackSpace; in a field with text End and Home (or Home and End)
        move the caret there; elsewhere Tab and Shift+Tab move the focus and
        bring it back."""
        before = wait_until(self.focused, what="a control with the focus")
        focus = self.control(before)
        role = focus.getRole()
        if role == pyatspi.ROLE_LIST:
            entries = [focus.getChildAtIndex(i) for i in range(focus.childCount)]
            shown = [entry.name for entry in entries if self.is_showing(entry)]
            at_end = bool(shown) and shown[-1] == entries[-1].name
            there, back = ("Up", "Down") if at_end else ("Down", "Up")
            first = shown[0] if shown else None
            self._key_seen(there, lambda: self.shown_entry() not in (None, first))
            self._key_seen(back, lambda: self.shown_entry() == first)
        elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and not focus.getState().contains(
                pyatspi.STATE_MULTI_LINE):
            text = focus.queryText()
            if text.characterCount == 0:
                self._key_seen("1", lambda: self.text_of(focus) == "1")
                self._key_seen("BackSpace", lambda: self.text_of(focus) == "")
            else:
                there, end = ("Home", 0) if text.caretOffset == text.characterCount else (
                    "End", text.characterCount)
                self._key_seen(there, lambda: focus.queryText().caretOffset == end)
        else:
            self._key_seen("Tab", lambda: self.focused() not in (None, before))
            self._key_seen("shift+Tab", lambda: self.focused() == before)
        self.settle()

    def _key_seen(self, key, seen):
        self.session.xdotool("key", "--clearmodifiers", key)
        wait_until(seen, what=f"the effect of {key} sent after the input")

    def shown_entry(self):
        """The entry of the choice list that a screen reader is told is
        showing, or None while not exactly one is."""
        entries = self.choice_list()
        showing = [entries.getChildAtIndex(i).name for i in range(entries.childCount)
                   if self.is_showing(entries.getChildAtIndex(i))]
        return showing[0] if len(showing) == 1 else None

def pump_pending_events():
    """Delivers the accessibility client's events that have arrived."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass
