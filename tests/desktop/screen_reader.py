"""Orca, the screen reader, in a desktop session, with what it speaks written
to a file: speech-dispatcher runs with its generic output module, whose
"synthesizer" is a shell command that appends each utterance to the file.
Orca's own debug log (--debug-file) says why it spoke, for a failing test."""

import os
import shutil
import subprocess
import tempfile
import time

from desktop_session import end_groups, leftover_processes, wait_until

SPEECHD_CONF = """\
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
LanguageDefaultModule "en" "file"
DefaultLanguage "en"
AudioOutputMethod "libao"
LogLevel 1
LogDir "{log}"
"""

# Each utterance becomes one line of the file; the generic module stands in
# for a synthesizer by running this command through the shell, with $DATA the
# text (its quotes escaped by the module).
FILE_MODULE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' '$DATA' >> {spoken}"
GenericCmdDependency "printf"
AddVoice "en" "MALE1" "file"
DefaultVoice "file"
GenericLanguage "en" "en" "utf-8"
GenericStripPunctChars ""
GenericRecodeFallback "?"
"""

# Orca's own settings: speech on, every key that is typed echoed as users hear
# it by default, no welcome tour.
ORCA_SETTINGS = """\
{
    "general": {
        "speechServerFactory": "orca.speechdispatcherfactory",
        "speechServerInfo": ["Default Synthesizer", "default"],
        "enableSpeech": true,
        "enableBraille": false,
        "enableBrailleMonitor": false,
        "enableMouseReview": false,
        "firstStart": false,
        "orcaModifierKeys": ["Insert", "KP_Insert"]
    },
    "keybindings": {},
    "pronunciations": {},
    "profiles": {
        "default": {
            "profile": ["Default", "default"]
        }
    }
}
"""


# Orca started as /usr/bin/orca starts it, less its one-instance-per-user
# rule: that script refuses to run beside another Orca of the same user, and
# with --replace kills every one (pgrep -u UID -x orca), other desktops' too.
# This one runs in its own session alone, under the name python3.
ORCA_LAUNCHER = """\
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[2], "w")
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


class ScreenReader:
    """speech-dispatcher and Orca, started in the session's environment;
    stop() ends both and everything they started."""

    def __init__(self, session):
        self.session = session
        self.folder = os.path.join(session.folder, f"screen-reader-{time.monotonic_ns()}")
        self.spoken_file = os.path.join(self.folder, "spoken.txt")
        self.debug_file = os.path.join(self.folder, "orca-debug.txt")
        self.groups = []

    def start(self):
        """Starts both and waits for Orca's first words; stops what it started
        when that fails."""
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        speechd = os.path.join(self.folder, "speechd")
        os.makedirs(os.path.join(speechd, "modules"))
        os.makedirs(os.path.join(self.folder, "orca"))
        os.makedirs(os.path.join(self.folder, "logs"))
        open(self.spoken_file, "w").close()
        with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF.format(log=os.path.join(self.folder, "logs")))
        with open(os.path.join(speechd, "modules", "file.conf"), "w") as conf:
            conf.write(FILE_MODULE_CONF.format(spoken=self.spoken_file))
        with open(os.path.join(self.folder, "orca", "user-settings.conf"), "w") as conf:
            conf.write(ORCA_SETTINGS)
        # The module opens an audio device it never plays on: libao's null driver,
        # chosen in the ~/.libao of speech-dispatcher's own home folder.
        with open(os.path.join(speechd, ".libao"), "w") as conf:
            conf.write("default_driver=null\n")
        socket = os.path.join(self.folder, "speechd.sock")
        self.env = dict(self.session.env, SPEECHD_ADDRESS=f"unix_socket:{socket}")
        self._spawn(["speech-dispatcher", "--run-single", "--config-dir", speechd,
                     "--communication-method", "unix_socket", "--socket-path", socket,
                     "--timeout", "0", "--pid-file", os.path.join(self.folder, "speechd.pid")],
                    env=dict(self.env, HOME=speechd))
        wait_until(lambda: os.path.exists(socket), what="speech-dispatcher's socket")
        self._spawn(["/usr/bin/python3", "-c", ORCA_LAUNCHER, os.path.join(self.folder, "orca"),
                     self.debug_file])
        wait_until(lambda: self.spoken(), timeout=30, what="Orca's first words")

    def _spawn(self, command, env=None):
        process = subprocess.Popen(command, start_new_session=True, env=env or self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.groups.append(process)
        return process

    def spoken(self):
        """Every utterance so far, in order."""
        with open(self.spoken_file, encoding="utf-8", errors="replace") as spoken:
            return [line.rstrip("\n") for line in spoken if line.strip()]

    def debug_log(self):
        try:
            with open(self.debug_file, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def keep_logs(self):
        """Copies Orca's log and what it said out of the session's folder, which
        goes with the session, and returns where they are."""
        kept = tempfile.mkdtemp(prefix="toys-screen-reader-log-")
        for path in (self.debug_file, self.spoken_file):
            if os.path.exists(path):
                shutil.copy(path, kept)
        return kept

    def stop(self):
        end_groups(self.groups, "the screen reader's processes")

    def leftover_processes(self):
        return leftover_processes(self.groups)
