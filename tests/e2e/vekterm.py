"""Drives the door as a caller and a sysop would.

The caller sits on the master side of a pseudo-terminal whose slave the door
opens as its serial port (VEKOIL_COM<n>); every byte the door sends is decoded
as code page 437 and rendered by pyte. The sysop's screen is a tmux pane.
"""

import os
import select
import shutil
import subprocess
import termios
import time
import tty

import pyte

BUILD_DIR = os.environ.get("VEK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.environ.get("VEK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

# pyte colour names by ANSI digit, and the PC colour of each ANSI digit.
_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
_PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def binary(name):
    return os.path.join(BUILD_DIR, name)


class Caller:
    """The caller's terminal: a pty master rendered by pyte (80x25)."""

    def __init__(self, answer_ansi=True, rows=25, cols=80):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        self._slave = slave
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()
        if answer_ansi:
            self.screen.write_process_input = self._reply
        else:
            self.screen.write_process_input = lambda data: None

    def _reply(self, data):
        os.write(self.master, data.encode("ascii"))

    def release_slave(self):
        """Closes the test's own slave descriptor once the door has opened it."""
        if self._slave is not None:
            os.close(self._slave)
            self._slave = None

    def pump(self, timeout=0.2):
        """Reads what the door sent until the line is quiet for `timeout`."""
        got = False
        while True:
            r, _, _ = select.select([self.master], [], [], timeout)
            if not r:
                return got
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return got
            if not data:
                return got
            got = True
            self.raw += data
            self.stream.feed(data.decode("cp437"))

    def wait_for(self, text, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.text():
                return True
            self.pump(0.1)
        raise AssertionError("caller never saw %r; screen:\n%s" % (text, self.text()))

    def type(self, keys, pause=0.05):
        for ch in keys:
            os.write(self.master, ch.encode("cp437") if isinstance(ch, str) else bytes([ch]))
            time.sleep(pause)
            self.pump(0.02)

    def hang_up(self):
        os.close(self.master)
        self.master = None

    def text(self):
        return "\n".join(self.screen.display)

    def row(self, row):
        """Screen row `row` (1-based) as text."""
        return self.screen.display[row - 1]

    def at(self, col, row, length):
        return self.row(row)[col - 1:col - 1 + length]

    def colour(self, col, row):
        """PC (foreground, background) of the cell at column, row (1-based)."""
        cell = self.screen.buffer[row - 1][col - 1]
        fg = _pc_colour(cell.fg, 7) + (8 if cell.bold else 0)
        bg = _pc_colour(cell.bg, 0)
        return fg, bg


def _pc_colour(name, default):
    if name == "default":
        return default
    if name in _ANSI_NAMES:
        return _PC_OF_ANSI[_ANSI_NAMES.index(name)]
    return default


class SysopPane:
    """A tmux session of 80x25 running a command: the sysop's terminal."""

    def __init__(self, command, cwd, env=None, name=None):
        if shutil.which("tmux") is None:
            raise RuntimeError("tmux is not installed")
        self.name = name or "vek%d" % os.getpid()
        full_env = dict(os.environ)
        if env:
            full_env.update(env)
        exports = " ".join("%s=%s" % (k, _quote(v)) for k, v in (env or {}).items())
        shell_cmd = "cd %s && %s %s; echo EXIT=$?; sleep 30" % (_quote(cwd), exports, command)
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)
        subprocess.run(["tmux", "new-session", "-d", "-s", self.name, "-x", "80", "-y", "25",
                        "bash", "-c", shell_cmd], check=True, env=full_env)

    def keys(self, *keys):
        subprocess.run(["tmux", "send-keys", "-t", self.name] + list(keys), check=True)

    def capture(self):
        out = subprocess.run(["tmux", "capture-pane", "-p", "-t", self.name],
                             capture_output=True, text=True, check=True)
        return out.stdout

    def wait_for(self, text, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            screen = self.capture()
            if text in screen:
                return screen
            time.sleep(0.1)
        raise AssertionError("sysop never saw %r; pane:\n%s" % (text, self.capture()))

    def close(self):
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)


def _quote(value):
    return "'" + str(value).replace("'", "'\\''") + "'"


def write_crlf(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("cp437") + b"\r\n")
