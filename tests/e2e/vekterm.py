"""Drives the door as a caller and a sysop would.

The caller sits on the master side of a pseudo-terminal whose slave the door
opens as its serial port (VEKOIL_COM<n>); every byte the door sends is decoded
as code page 437 and rendered by pyte. The sysop's screen is a tmux pane.
"""

import codecs
import glob
import os
import select
import shutil
import subprocess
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


_LIBFAKETIME = (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") +
                glob.glob("/usr/lib/faketime/libfaketime.so.1") + [""])[0]


def _clear_stale_faketime():
    """libfaketime keeps a shared-memory segment and a semaphore named after
    each faked process's id in /dev/shm and removes them when the process
    exits; a process a test kills leaves them behind, and a later process
    that gets the same id then refuses to start ("shm_open failed: File
    exists"). Those of processes that no longer run are removed."""
    for path in glob.glob("/dev/shm/faketime_shm_*") + glob.glob("/dev/shm/sem.faketime_sem_*"):
        pid = path.rsplit("_", 1)[-1]
        if not pid.isdigit():
            continue
        try:
            os.kill(int(pid), 0)
        except ProcessLookupError:
            try:
                os.unlink(path)
            except OSError:
                pass
        except OSError:
            pass


def faketime_env(when, env=None, frozen=False):
    """`env` (the process's own by default) with libfaketime preloaded: the
    clock starts at `when` ("YYYY-MM-DD hh:mm:ss", with or without a leading
    "@") and runs, or with `frozen` stands still there. The library is loaded
    directly rather than through the faketime wrapper, which adds semaphores
    of its own with the same weakness as those cleared here."""
    if not _LIBFAKETIME:
        raise RuntimeError("libfaketime is not installed")
    _clear_stale_faketime()
    moment = when.lstrip("@")
    out = dict(os.environ if env is None else env)
    out["LD_PRELOAD"] = _LIBFAKETIME
    out["FAKETIME"] = moment if frozen else "@" + moment
    out.pop("FAKETIME_SHARED", None)
    return out


class XtermScreen(pyte.Screen):
    """A caller's terminal as xterm, tmux, PuTTY, the Linux console and most terminals
    today are (pyte's own model): "ESC[2J" clears the screen but leaves the cursor where
    it was, and a form feed is a line feed.

    With `rip_answer` set, the terminal is a RIP terminal: it answers the query "ESC[!"
    with those bytes, in order with its other answers."""

    rip_answer = None

    def rip_query(self, *args, **kwargs):
        if self.rip_answer:
            self.write_process_input(self.rip_answer)


class BbsScreen(XtermScreen):
    """A screen that clears the way ANSI.SYS and old BBS terminal programs do: "ESC[2J"
    clears the screen and puts the cursor at the top left, and a form feed clears the
    screen as well."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()

    def form_feed(self):
        self.erase_in_display(2)


class ImmediateWrapScreen(BbsScreen):
    """A terminal of the ANSI-BBS kind through and through: besides clearing as ANSI.SYS
    does, it wraps as soon as a character fills the last column (pyte's own model, like
    xterm, holds the wrap until the next character comes)."""

    def draw(self, data):
        for char in data:
            super().draw(char)
            if self.cursor.x >= self.columns and pyte.modes.DECAWM in self.mode:
                self.carriage_return()
                self.linefeed()


class WhiteBackgroundScreen(XtermScreen):
    """An xterm whose default background is white: an erase fills every cell with the
    background in force (pyte's own erase touches only the cells written before), so a
    cell whose background is still "default" shows white."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(
            how, range(self.lines))
        for y in rows:
            for x in range(self.columns):
                self.buffer[y][x] = self.cursor.attrs

    def default_background_cells(self, rows):
        """(column, row), 1-based, of the cells of `rows` whose background is the default."""
        return [(x + 1, y) for y in rows for x in range(self.columns)
                if self.buffer[y - 1][x].bg == "default"]


class XtermStream(pyte.Stream):
    csi = dict(pyte.Stream.csi, **{"!": "rip_query"})


class BbsStream(XtermStream):
    basic = dict(pyte.Stream.basic, **{"\x0c": "form_feed"})


class ScreenReader:
    """Reads a pyte screen (`self.screen`) by 1-based column and row."""

    def text(self):
        return "\n".join(self.screen.display)

    def row(self, row):
        """Screen row `row` (1-based) as text."""
        return self.screen.display[row - 1]

    def at(self, col, row, length):
        return self.row(row)[col - 1:col - 1 + length]

    def colour(self, col, row):
        """PC (foreground, background) of the cell at column, row (1-based)."""
        return cell_colour(self.screen, col, row)

    def cursor(self):
        """The cursor's column and row, 1-based."""
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1


class Caller(ScreenReader):
    """A caller's terminal: a pty master rendered by pyte (80x25).

    `terminal` is "xterm" (a clear does not home the cursor, as on xterm-type terminals)
    or "bbs" (ANSI.SYS: the clear homes, a form feed clears). `rip_answer` makes it a RIP
    terminal (see XtermScreen). `encoding` is the terminal's character set (code page 437,
    or "utf-8"). Given `fd` (a connected socket), the caller sits on that instead of a
    pty."""

    def __init__(self, answer_ansi=True, rows=25, cols=80, encoding="cp437", fd=None,
                 terminal="xterm", rip_answer=None):
        if fd is None:
            self.master, slave = os.openpty()
            tty.setraw(slave)
            self.path = os.ttyname(slave)
            self._slave = slave
        else:
            self.master, self._slave, self.path = fd, None, None
        self.encoding = encoding
        self._decoder = codecs.getincrementaldecoder(encoding)()
        bbs = terminal == "bbs"
        self.screen = (BbsScreen if bbs else XtermScreen)(cols, rows)
        self.screen.rip_answer = rip_answer
        self.stream = (BbsStream if bbs else XtermStream)(self.screen)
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
            self._received(data)

    def _received(self, data):
        self.raw += data
        self.stream.feed(self._decoder.decode(data))

    def wait_for(self, text, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.text():
                return True
            self.pump(0.1)
        raise AssertionError("caller never saw %r; screen:\n%s" % (text, self.text()))

    def type(self, keys, pause=0.05):
        for ch in keys:
            os.write(self.master, ch.encode(self.encoding) if isinstance(ch, str) else bytes([ch]))
            time.sleep(pause)
            self.pump(0.02)

    def hang_up(self):
        os.close(self.master)
        self.master = None



IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


class TelnetCaller(Caller):
    """A caller on a telnet connection (a connected socket): the door's telnet commands
    are taken out of what it sends, kept in `commands` as (verb, option) pairs, before
    pyte renders the rest; FFh doubled is the byte itself."""

    def __init__(self, sock, **kwargs):
        self.sock = sock
        super().__init__(fd=sock.fileno(), **kwargs)
        self.commands = []
        self._state = "data"
        self._verb = None

    def _received(self, data):
        plain = bytearray()
        for b in data:
            if self._state == "data":
                if b == IAC:
                    self._state = "iac"
                else:
                    plain.append(b)
            elif self._state == "iac":
                if b == IAC:
                    plain.append(b)
                    self._state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self._verb, self._state = b, "option"
                elif b == SB:
                    self._state = "sb"
                else:
                    self.commands.append((b, None))
                    self._state = "data"
            elif self._state == "option":
                self.commands.append((self._verb, b))
                self._state = "data"
            elif self._state == "sb":
                self._state = "sb_iac" if b == IAC else "sb"
            elif self._state == "sb_iac":
                self._state = "sb" if b == IAC else "data"
        super()._received(bytes(plain))

    def send(self, data):
        self.sock.sendall(data)

    def hang_up(self):
        self.sock.close()
        self.master = None


def cell_colour(screen, col, row):
    """PC (foreground, background) of a pyte screen's cell at column, row (1-based)."""
    cell = screen.buffer[row - 1][col - 1]
    return _pc_colour(cell.fg, 7) + (8 if cell.bold else 0), _pc_colour(cell.bg, 0)


def _pc_colour(name, default):
    if name == "default":
        return default
    if name in _ANSI_NAMES:
        return _PC_OF_ANSI[_ANSI_NAMES.index(name)]
    return default


class SysopPane:
    """A tmux session of 80x25 running a command: the sysop's terminal.

    With `server`, the session runs on a tmux server of that name of its own
    (tmux -L), which close() ends, so parallel runs never meet."""

    def __init__(self, command, cwd, env=None, name=None, server=None):
        if shutil.which("tmux") is None:
            raise RuntimeError("tmux is not installed")
        self.name = name or "vek%d" % os.getpid()
        self.server = server
        self.tmux = ["tmux", "-L", server] if server else ["tmux"]
        # tmux itself never runs under libfaketime: the server would keep the
        # FAKETIME_SHARED of the tmux client that started it, whose semaphore goes
        # when that client exits, and every faked process started in the pane after
        # that (the pane's shell among them) fails ("sem_open failed") and ends it.
        full_env = {k: v for k, v in os.environ.items()
                    if k != "LD_PRELOAD" and not k.startswith("FAKETIME")}
        if env:
            full_env.update((k, v) for k, v in env.items()
                            if k != "LD_PRELOAD" and not k.startswith("FAKETIME"))
        # Exported inside the pane's own command, in a subshell of its own: a tmux
        # server that is already running keeps its own environment, a prefix would
        # reach only the first command, and the EXIT line and the sleep run unfaked.
        exports = "".join("export %s=%s; " % (k, _quote(v)) for k, v in (env or {}).items())
        # A pane whose shell dies stays, "Pane is dead (status N ...)" under its last
        # screen, for wait_for to show; one that ends as it should goes after its sleep.
        shell_cmd = ("(%scd %s && %s); echo EXIT=$?; sleep 30; tmux kill-pane -t \"$TMUX_PANE\""
                     % (exports, _quote(cwd), command))
        subprocess.run(self.tmux + ["kill-session", "-t", self.name], stderr=subprocess.DEVNULL)
        subprocess.run(self.tmux + ["new-session", "-d", "-s", self.name, "-x", "80", "-y", "25",
                        "bash", "-c", shell_cmd, ";", "set-option", "-w", "-t", self.name,
                        "remain-on-exit", "on"], check=True, env=full_env)

    def keys(self, *keys):
        subprocess.run(self.tmux + ["send-keys", "-t", self.name] + list(keys), check=True)

    def leave_from_main_menu(self):
        """From the main menu: quit, no scores, no feedback; the door then ends."""
        for prompt, key in (("Please Choose P, H, I, or Q", "q"), ("Quit Now?", "y"),
                            ("Would You Like To View The Scores?", "n"),
                            ("Would You Like To Leave The Sysop Feedback?", "n")):
            self.wait_for(prompt)
            self.keys(key)

    def capture(self):
        out = subprocess.run(self.tmux + ["capture-pane", "-p", "-t", self.name],
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise AssertionError("the sysop's pane %s is gone: %s" % (self.name, out.stderr.strip()))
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
        subprocess.run(self.tmux + ["kill-session", "-t", self.name], stderr=subprocess.DEVNULL)
        if self.server:
            subprocess.run(self.tmux + ["kill-server"], stderr=subprocess.DEVNULL)


def checked_terminal(command, stem):
    """A shell command that runs `command` between two readings of the terminal's mode.

    The readings and the exit code land in `stem`.before, `stem`.code and `stem`.after;
    the last is renamed into place whole, so a reader never sees it half written.
    """
    return ("stty -g > {s}.before; {c}; echo $? > {s}.code; stty -g > {s}.tmp && mv {s}.tmp {s}.after"
            .format(s=_quote(stem), c=command))


def terminal_check(stem, timeout=20.0):
    """Waits for `checked_terminal`'s last reading: (exit code, mode before, mode after)."""
    deadline = time.time() + timeout
    while not os.path.exists(stem + ".after"):
        if time.time() > deadline:
            raise AssertionError("the command under %s never ended" % stem)
        time.sleep(0.1)
    with open(stem + ".code") as c, open(stem + ".before") as a, open(stem + ".after") as b:
        return int(c.read()), a.read(), b.read()


def _quote(value):
    return "'" + str(value).replace("'", "'\\''") + "'"


def write_crlf(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("cp437") + b"\r\n")
