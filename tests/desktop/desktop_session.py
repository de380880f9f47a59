"""A private X desktop for driving the real program: an X server (Xvfb), a
D-Bus session bus with the accessibility bus behind it, and a light window
manager (openbox). Input goes through the X server (xdotool, XTest); what a
screen reader would read comes through AT-SPI."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest


class Timeout(AssertionError):
    pass


def wait_until(condition, timeout=10.0, what="the condition"):
    """Polls condition() until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def qt_client_environment(environment):
    """The environment for a Qt program of the tests' on the X server: the
    xcb platform and, under AddressSanitizer, no strict string checks, which
    libxkbcommon-x11 (not the program) trips: it passes strndup a string that
    ends at its length rather than at a NUL; and no leak report for what
    libdbus still holds at the end (lsan.supp). Every other check stays on."""
    result = dict(environment, QT_QPA_PLATFORM="xcb")
    if "ASAN_OPTIONS" in result:
        result["ASAN_OPTIONS"] = ":".join(
            option for option in result["ASAN_OPTIONS"].split(":")
            if not option.startswith("strict_string_checks"))
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        result["LSAN_OPTIONS"] = f"suppressions={suppressions}"
    return result


def leftover_processes(groups):
    """Processes still alive (not zombies) in any of the process groups led by
    these processes."""
    leaders = {process.pid for process in groups}
    alive = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        state, group = fields[0], int(fields[2])
        if group in leaders and state != "Z":
            alive.append(int(entry))
    return alive


def end_groups(groups, what):
    """Ends the process groups led by these processes, last started first:
    SIGTERM, then SIGKILL for what is still alive."""
    for signal_number in (signal.SIGTERM, signal.SIGKILL):
        for process in reversed(groups):
            try:
                os.killpg(process.pid, signal_number)
            except ProcessLookupError:
                pass
        for process in groups:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        try:
            wait_until(lambda: not leftover_processes(groups), timeout=5,
                       what=f"{what} to end")
            return
        except Timeout:
            continue


class DesktopSession:
    """Starts Xvfb, a session bus and a window manager (openbox unless told
    otherwise); stop() ends them and everything they started (the
    accessibility bus and registry included)."""

    def __init__(self, width=1280, height=1024, window_manager=("openbox", "--sm-disable")):
        self.width = width
        self.height = height
        self.window_manager = list(window_manager)
        self.groups = []
        self.folder = tempfile.mkdtemp(prefix="toys-desktop-")
        self.env = {}

    def start(self):
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                     f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_fd,), env=os.environ)
        os.close(write_fd)
        with os.fdopen(read_fd) as display_pipe:
            display = display_pipe.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{display}", XDG_RUNTIME_DIR=runtime, HOME=home)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, env=self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self._spawn(self.window_manager, env=self.env)
        wait_until(self._window_manager_runs, what=self.window_manager[0])
        # The accessibility client library reads these when it is first loaded.
        os.environ.update({key: self.env[key] for key in
                           ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        return self

    def _spawn(self, command, **options):
        process = subprocess.Popen(command, start_new_session=True,
                                   stderr=subprocess.DEVNULL, **options)
        self.groups.append(process)
        return process

    def _window_manager_runs(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True)
        return "window id" in result.stdout

    def stop(self):
        """Ends the window manager, the bus with the services it started, and X."""
        end_groups(self.groups, "the session's processes")
        shutil.rmtree(self.folder, ignore_errors=True)

    def leftover_processes(self):
        """Processes still alive (not zombies) in any group this session started."""
        return leftover_processes(self.groups)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, check=True,
                              capture_output=True, text=True).stdout


def run_in_session(run, session=None):
    """Starts session (a DesktopSession with openbox unless given), calls
    run(session) and stops the session; exits with 0 when run gave something
    true and the session left no process behind, else with 1."""
    session = (session or DesktopSession()).start()
    try:
        ok = run(session)
    finally:
        session.stop()
    leftovers = session.leftover_processes()
    if leftovers:
        print(f"processes left behind: {leftovers}", file=sys.stderr)
        ok = False
    sys.exit(0 if ok else 1)


def run_tests(module, cases=None, settings=None, session=None, arguments=None):
    """The command line of a desktop test module: PATH_TO_PROJECT1 [unittest
    arguments], from arguments (sys.argv[1:] unless given). Runs the test
    classes cases (all of the module's unless given) in one session (see
    run_in_session), with PROGRAM and SESSION set in settings (the module
    unless given: tests built on another module's test class read that
    module's), and fails when a test fails or the session leaves a process
    behind."""
    arguments = sys.argv[1:] if arguments is None else arguments
    if not arguments:
        sys.exit(module.__doc__)
    settings = settings or module
    settings.PROGRAM = os.path.abspath(arguments[0])

    def run(started):
        settings.SESSION = started
        names = [case.__name__ for case in cases] if cases else None
        return unittest.main(module=module, defaultTest=names, argv=[sys.argv[0], *arguments[1:]],
                             exit=False, verbosity=2).result.wasSuccessful()
    run_in_session(run, session)
