"""A folder mounted through bindfs (FUSE) over one of the test's own, whose
daemon a desktop test stalls, or whose syncs strace holds, to make a load or
a save wait as long as the test wants."""

import os
import signal
import subprocess
import tempfile

from desktop_session import wait_until

# How long the daemon is waited for to mount and to end.
MOUNT_TIMEOUT = 30


def fuse_unavailable():
    """Why no FUSE mount can be made here, or None."""
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        return f"/dev/fuse cannot be opened here ({error.strerror}): no FUSE mount to stall"
    # Without bindfs (scripts/install-deps.sh installs it) the mount fails the test.
    return None


class Mount:
    """A folder mounted through bindfs over one of the test's own. With
    held_syncs the daemon runs under strace, which holds each of its fsync and
    fdatasync calls until released. The test looks only at the folder beneath."""

    def __init__(self, held_syncs=False):
        self.base = tempfile.TemporaryDirectory(prefix="toys-mount-")
        self.beneath = os.path.join(self.base.name, "beneath")
        self.mounted = os.path.join(self.base.name, "mounted")
        self.log = os.path.join(self.base.name, "strace.log")
        os.mkdir(self.beneath)
        os.mkdir(self.mounted)
        command = ["bindfs", "-f", self.beneath, self.mounted]
        if held_syncs:
            # -I1: strace's SIGTERM detaches it at once, even from a held sync.
            command = ["strace", "-I1", "-f", "-qq", "-o", self.log,
                       "-e", "trace=fsync,fdatasync",
                       "-e", "inject=fsync,fdatasync:delay_enter=3600s"] + command
        self.process = subprocess.Popen(command, start_new_session=True)
        self.strace = self.process.pid if held_syncs else None
        wait_until(self.is_mounted, timeout=MOUNT_TIMEOUT, what="bindfs to mount")
        self.daemon = self.child_of(self.process.pid) if held_syncs else self.process.pid

    @staticmethod
    def child_of(pid):
        with open(f"/proc/{pid}/task/{pid}/children") as children:
            return int(children.read().split()[0])

    def is_mounted(self):
        with open("/proc/self/mountinfo") as table:
            return any(line.split()[4] == self.mounted for line in table)

    def stall(self):
        os.kill(self.daemon, signal.SIGSTOP)

    def resume(self):
        os.kill(self.daemon, signal.SIGCONT)

    def sync_held(self):
        with open(self.log, "rb") as log:
            text = log.read()
        return b"fsync(" in text or b"fdatasync(" in text

    def release_syncs(self):
        if self.strace is not None:
            os.kill(self.strace, signal.SIGTERM)
            self.strace = None

    def close(self):
        """Resumed, released and unmounted, whatever the test did."""
        self.resume()
        self.release_syncs()
        # Lazily: never waits for what still uses the mount.
        subprocess.run(["fusermount", "-u", "-z", self.mounted], check=False)
        try:
            self.process.wait(timeout=MOUNT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.base.cleanup()
