"""The sysop guide's PuTTY note, tried in PuTTY's own window: PuTTY (the GTK program) on an
X display of its own (Xvfb) calls the guide's telnet node with a saved session of 80x25 in
each of its translation settings, in a UTF-8 locale: UTF-8; CP437 with "Override with UTF-8
if locale says so" off; CP437 with that override on (PuTTY's default). The caller's name,
accented, is typed into the window (xdotool); PuTTY's own session log holds the bytes the
door sent, and the window is captured (xwd) at the title. Each case gets the set PuTTY
really decodes, the title's art is the same pixels in every case, and the name reaches the
player file in code page 437."""

import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time

import pyte
import pytest
from PIL import Image, ImageChops

from door_session import make_bbs
from telnet_link import TelnetNode, door_pids

TOOLS = ("putty", "Xvfb", "xdotool", "xwd")
pytestmark = pytest.mark.skipif(
    any(shutil.which(tool) is None for tool in TOOLS),
    reason="needs PuTTY, Xvfb, xdotool and xwd (putty, xvfb, xdotool, x11-apps)")

# PuTTY's translation settings of each case: LineCodePage, UTF8Override.
CASES = {
    "utf8": ("UTF-8", 0),
    "cp437": ("CP437", 0),
    "cp437-override": ("CP437", 1),
}
NAME = "José Putty"
ART = "═║╔╥╙─▀▐▌▄"
ART_ROWS = range(4, 20)   # rows 5 to 20 of the title: the name's letters, the box, the rule
TITLE_END = b"Press a key to continue"


def read_xwd(path):
    """The picture of an xwd dump of a 24-bit TrueColor window."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bytes_per_line, colours = fields[7], fields[12], fields[19]
    assert pixmap_format == 2 and depth == 24 and bytes_per_line == 4 * width, fields
    start = header_size + 12 * colours
    pixels = data[start:start + bytes_per_line * height]
    return Image.frombytes("RGB", (width, height), pixels, "raw",
                           "BGRX" if byte_order == 0 else "XRGB", bytes_per_line)


class Display:
    """Xvfb on a display number it picks itself."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1024x768x24", "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        ready, _, _ = select.select([read], [], [], 20)
        while ready and not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip().isdigit():
            self.stop()
            raise AssertionError("Xvfb gave no display number")
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


class PuttyWindow:
    """PuTTY in its own HOME with one saved session calling `port` by telnet, on
    `display`, its session log in `home`."""

    def __init__(self, home, display, port, code_page, override):
        self.log = os.path.join(home, "putty.log")
        sessions = os.path.join(home, ".putty", "sessions")
        os.makedirs(sessions)
        with open(os.path.join(sessions, "door"), "w") as f:
            f.write("\n".join([
                "HostName=127.0.0.1", "PortNumber=%d" % port, "Protocol=telnet",
                "TermWidth=80", "TermHeight=25", "LineCodePage=" + code_page,
                "UTF8Override=%d" % override, "FontName=client:DejaVu Sans Mono 12",
                "ScrollBar=0", "WindowBorder=0", "WarnOnClose=0",
                "LogType=2", "LogFileName=" + self.log, "LogFileClash=0", "LogFlush=1",
            ]) + "\n")
        # Glyphs drawn without antialiasing: a cell's pixels are then the same whichever
        # pieces of the screen PuTTY happened to draw them in.
        fontconfig = os.path.join(home, ".config", "fontconfig")
        os.makedirs(fontconfig)
        with open(os.path.join(fontconfig, "fonts.conf"), "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    '<fontconfig><match target="font"><edit name="antialias" mode="assign">'
                    '<bool>false</bool></edit></match></fontconfig>\n')
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("LC_", "XDG_")) and key != "LANGUAGE"}
        self.env.update(HOME=home, DISPLAY=display, LANG="C.UTF-8")
        self.proc = subprocess.Popen(["putty", "-load", "door"], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.window = self.xdotool("search", "--sync", "--onlyvisible", "--class", "putty").split()[0]

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True, timeout=30,
                              capture_output=True, text=True).stdout

    def received(self):
        """The bytes the door has sent, as PuTTY logged them."""
        try:
            with open(self.log, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return b""
        return data[data.find(b"\r\n") + 2:]   # after PuTTY's own header line

    def wait_for(self, text, after=0, timeout=20):
        deadline = time.time() + timeout
        while True:
            data = self.received()
            if text in data[after:]:
                return data
            assert self.proc.poll() is None, self.proc.stderr.read().decode()
            assert time.time() < deadline, "no %r in PuTTY's log: %r" % (text, data[-300:])
            time.sleep(0.05)

    def type(self, text):
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("type", "--delay", "30", text)

    def capture(self, path):
        """The window's picture once two captures in a row are the same."""
        last = None
        for attempt in range(40):
            subprocess.run(["xwd", "-silent", "-id", self.window, "-out", path],
                           env=self.env, check=True, timeout=30)
            picture = read_xwd(path)
            if last is not None and ImageChops.difference(picture, last).getbbox() is None:
                return picture
            last = picture
            time.sleep(0.1)
        raise AssertionError("PuTTY's window never settled")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


def chosen_set(title):
    """The character set the door wrote the title's art in."""
    try:
        if "▀" in title.decode("utf-8"):
            return "utf-8"
    except UnicodeDecodeError:
        pass
    return "cp437" if b"\xdf" in title else None


def rendered_rows(title, encoding):
    screen = pyte.Screen(80, 25)
    pyte.Stream(screen).feed(title.decode(encoding))
    return [screen.display[row] for row in ART_ROWS]


def play_case(scratch, code_page, override):
    """PuTTY with these settings at the title: the bytes of the title screen, the window's
    picture there, and the player file after a key at the title."""
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        make_bbs(root)
        node = TelnetNode(root)
        display = Display()
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        putty = None
        try:
            putty = PuttyWindow(home, display.name, node.port, code_page, override)
            putty.wait_for(b"Please enter your name:")
            putty.type(NAME + "\r")
            received = putty.wait_for(TITLE_END)
            mark = received.index(TITLE_END)
            picture = putty.capture(os.path.join(scratch, "title.xwd"))
            picture.save(os.path.join(scratch, "title.png"))
            # The title is the last full screen: from its clear to its "Press a key".
            title = received[received.rindex(b"\x1b[2J", 0, mark):mark + len(TITLE_END)]
            time.sleep(0.4)   # the title throws away keys typed before it waits
            putty.type("x")
            putty.wait_for(b"Please Choose P, H, I, or Q", after=mark)
            with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
                players = f.read()
        finally:
            if putty is not None:
                putty.stop()
            display.stop()
            node.stop()
            for pid in door_pids(root):
                os.kill(pid, signal.SIGKILL)
    return title, picture, players


@pytest.fixture(scope="module")
def windows(tmp_path_factory):
    """Each case played once; the screenshots stay in the test's temporary directory."""
    results = {}
    for case, (code_page, override) in CASES.items():
        scratch = str(tmp_path_factory.mktemp(case))
        results[case] = play_case(scratch, code_page, override)
    return results


@pytest.mark.parametrize("case, expected", [
    ("utf8", "utf-8"),
    ("cp437", "cp437"),
    # With the override on in a UTF-8 locale PuTTY decodes UTF-8 whatever the code page
    # says, the door's probe sees one column for two bytes, and UTF-8 it gets.
    ("cp437-override", "utf-8"),
])
def test_the_door_sends_the_set_putty_decodes(windows, case, expected):
    title, _picture, players = windows[case]
    assert chosen_set(title) == expected, title[:300]
    rows = rendered_rows(title, expected)
    assert rows == rendered_rows(windows["utf8"][0], "utf-8")
    assert sum(ch in "".join(rows) for ch in ART) >= 8, "\n".join(rows)
    # The accented name, typed in PuTTY's set, is stored in code page 437.
    assert b"JOS\x82" in players.upper()


def test_every_case_shows_the_same_art(windows):
    pictures = {case: result[1] for case, result in windows.items()}
    width, height = pictures["utf8"].size
    assert (width % 80, height % 25) == (0, 0), (width, height)
    cell = height // 25
    region = (0, ART_ROWS.start * cell, width, ART_ROWS.stop * cell)
    art = {case: picture.crop(region) for case, picture in pictures.items()}
    lit = sum(1 for pixel in art["utf8"].getdata() if max(pixel) > 96)
    assert lit > 2000, "the title's art is not on the window (%d lit pixels)" % lit
    for case in ("cp437", "cp437-override"):
        difference = ImageChops.difference(art[case], art["utf8"]).getbbox()
        assert difference is None, "%s differs from UTF-8 in %s" % (case, difference)
