"""Callers' terminals as they are today: the terminal probes answered in one round trip
(and one more for the character set),
and every clearing screen starting where the sysop's does on a terminal that does not
home the cursor on "ESC[2J" (xterm and the like)."""

import functools
import os
import subprocess
import tempfile
import time

import pyte

import league_fixture as lf
from after_game import SETTLE, answer_after_game
from door_session import answer, make_bbs, run_together, start_door
from league_door import write_league
from vekterm import Caller, SysopPane, binary

CPR = "\x1b[6n"
RIP_START = b"!|1K|w0000000000|w0000270O12|#|#|#"
WARNING = "does not appear to support ANSI"


# --- The terminal probes ------------------------------------------------------------------

def probe_until(caller, texts, late=None, timeout=20.0):
    """Reads the caller's line until one of `texts` is on screen; with `late`, the terminal
    answers the cursor report `late` seconds after the probe came. Returns the text seen and
    the seconds from the probe's arrival."""
    deadline = time.time() + timeout
    probed = None
    while time.time() < deadline:
        caller.pump(0.01)
        if probed is None and CPR.encode() in caller.raw:
            probed = time.time()
        if late is not None and probed is not None and time.time() >= probed + late:
            os.write(caller.master, b"\x1b[24;80R")
            late = None
        for text in texts:
            if text in caller.text():
                return text, time.time() - probed
    raise AssertionError("caller never saw %r; screen:\n%s" % (texts, caller.text()))


# terminal, Caller arguments, answer late by, RIP, ANSI, warning, seconds to title or warning
# (the lower bounds a little under the door's waits: the test sees the probe
# a moment after the door sent it and began to wait, later on a busy machine)
PROBES = [
    ("answers ANSI at once", {}, None, False, True, False, (0.0, 0.5)),
    ("RIP terminal answering both", {"rip_answer": "RIPSCRIP015400"}, None, True, True, False,
     (0.0, 0.5)),
    ("answers nothing", {"answer_ansi": False}, None, False, False, True, (5.5, 7.0)),
    # It answers that one report only: the character-set probe after it waits its 3 s.
    ("answers ANSI after 2 s", {"answer_ansi": False}, 2.0, False, True, False, (4.5, 5.9)),
]


def probe_case(terminal, kwargs, late, rip, ansi, warned, seconds):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller = Caller(**kwargs)
        proc = start_door(root, caller)
        try:
            seen, took = probe_until(caller, ["Press a key to continue", WARNING], late=late)
            assert (seen == WARNING) == warned, terminal
            assert seconds[0] <= took <= seconds[1], "%s: %.2f s" % (terminal, took)
            # Both probes went out in one piece before any answer was waited for.
            assert b"\x1b[!" + b"\b \b" * 3 + b"\x1b[6n" + b"\b \b" * 4 in caller.raw
            if warned:
                # The caller goes on: the ANSI probe is sent once more and waited for.
                answer(caller, "Would You Like To Continue?", "y")
                went_on = time.time()
                caller.wait_for("Press a key to continue")
                assert 3.0 <= time.time() - went_on <= 4.5
                assert caller.raw.count(b"\x1b[6n") == 2
            else:
                # The probes, then one more round trip for the character set.
                assert caller.raw.count(b"\x1b[6n") == 2, terminal
                assert caller.raw.count(b"\r\xc2\xa2\x1b[6n\r  \r") == 1, terminal
            assert (RIP_START in caller.raw) == rip, terminal
            # With ANSI the title's logo is light cyan; without, no colour is sent at all.
            title = caller.raw[caller.raw.rindex(b"\x1b[6n"):]
            assert (b"\x1b[0;1;36;40m" in title) == ansi, terminal
            if not ansi:
                assert b"\x1b[" not in title[len(CPR) + 12:]
            caller.pump(SETTLE)
            caller.type("x")
            deadline = time.time() + 10
            while b"Please Choose P, H, I, or Q" not in caller.raw and time.time() < deadline:
                caller.pump(0.1)
            assert b"Please Choose P, H, I, or Q" in caller.raw
        finally:
            proc.kill()
            proc.wait()
            caller.release_slave()
            caller.hang_up()


def test_probes_tell_the_terminal_in_one_round_trip():
    run_together({p[0]: functools.partial(probe_case, *p) for p in PROBES})


# --- Clearing screens on a terminal that does not home --------------------------------------

def first_text(rows):
    """(row, column), 1-based, of the first character that is not a space."""
    for number, line in enumerate(rows, 1):
        if line.strip():
            return number, len(line) - len(line.lstrip()) + 1
    return None


def where(rows, text):
    for number, line in enumerate(rows, 1):
        if text in line:
            return number, line.index(text) + 1
    return None


class Watched:
    """A remote caller (an xterm-like pyte terminal of 80x24) with the sysop's tmux pane."""

    def __init__(self, root):
        self.caller = Caller(rows=24)
        self.name = "vekclear%d_%d" % (os.getpid(), id(self) % 10000)
        # Everything the door writes to the sysop's terminal is kept as well (the door
        # starts once the pane's output is piped), for the last screen before it ends.
        self.log = os.path.join(root, "pane.log")
        self.pane = SysopPane("sleep 0.5; " + binary("VEKOIL") + " VEKOIL.CFG", cwd=root,
                              env={"VEKOIL_COM1": self.caller.path}, name=self.name,
                              server=self.name)
        subprocess.run(self.pane.tmux + ["pipe-pane", "-o", "-t", self.name,
                                         "cat > %s" % self.log], check=True)

    def last_door_screen(self):
        """The sysop's screen as the door left it, before the terminal's own came back."""
        with open(self.log, "rb") as f:
            data = f.read()
        screen = pyte.Screen(80, 25)
        pyte.ByteStream(screen).feed(data[:data.rindex(b"\x1b[?1049l")])
        return screen.display

    def same_start(self, screen, marker, text_rows=23):
        """Once `marker` is on both screens: the screen's first text, and the marker,
        begin at the same row and column for the caller and the sysop (whose text rows
        are those above the status rows)."""
        self.caller.wait_for(marker)
        self.caller.pump(0.3)
        sysop = self.pane.wait_for(marker).splitlines()[:text_rows]
        caller = self.caller.screen.display
        assert first_text(caller) == first_text(sysop), \
            "%s: caller\n%s\nsysop\n%s" % (screen, "\n".join(caller), "\n".join(sysop))
        assert where(caller, marker) == where(sysop, marker), screen
        return first_text(caller)

    def key(self, keys):
        self.caller.pump(SETTLE)
        self.caller.type(keys)

    def close(self):
        self.pane.close()
        self.caller.hang_up()


def write_help(root):
    with open(os.path.join(root, "VEKOIL.HLP"), "wb") as f:
        f.write(b"VEK OIL INSTRUCTIONS\r\n")
        for n in range(2, 60):
            f.write(b"Help line %d: drill where the oil is\r\n" % n)


def test_every_clearing_screen_starts_where_the_sysops_does():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help(root)
        watched = Watched(root)
        try:
            watched.same_start("title", "Press a key to continue")
            watched.key("x")
            watched.same_start("main menu", "Please Choose P, H, I, or Q")

            watched.key("i")
            assert watched.same_start("instructions from the menu", "[N]onstop") == (1, 1)
            assert watched.caller.row(1).startswith("VEK OIL INSTRUCTIONS")
            watched.key("s")
            watched.caller.wait_for("Press a key to continue...")
            watched.key("x")

            watched.caller.wait_for("Please Choose P, H, I, or Q")
            watched.key("h")  # no bulletin yet: only the prompt, on the first row
            assert watched.same_start("high scores without a bulletin",
                                      "Press a key to continue...")[0] == 1
            watched.key("x")

            watched.caller.wait_for("Please Choose P, H, I, or Q")
            watched.key("p")
            watched.caller.wait_for("Your Choice >>")
            watched.key("i")
            # 23 lines and the prompt: the whole caller's page, and on the sysop's screen
            # too, which lends the page its status row 24 meanwhile.
            assert watched.same_start("instructions in a game", "[N]onstop", 24) == (1, 1)
            assert watched.caller.row(1).startswith("VEK OIL INSTRUCTIONS")
            assert where(watched.caller.screen.display, "[C]ontinue") == (24, 1)
            pane = watched.pane.capture().splitlines()
            assert pane[0].startswith("VEK OIL INSTRUCTIONS") and pane[23].startswith("[C]ontinue")
            assert "Time Left :" in pane[24]
            watched.key("s")
            watched.caller.wait_for("Your Choice >>")
            assert "Jane Caller" in watched.pane.wait_for("Your Choice >>").splitlines()[23]
            watched.key("q")

            answer_after_game(watched.caller, "Enter a Blank line to Exit", "y")
            watched.same_start("feedback", "Enter a Blank line to Exit")
            watched.key("\r")
            answer(watched.caller, "Save Comments?", "n")
            # The door ends right after its thanks screen, and the sysop's terminal gets
            # its own screen back at once: the door's last screen is read from its output.
            watched.caller.wait_for("Returning you to Test BBS")
            watched.pane.wait_for("EXIT=0")
            shown = watched.last_door_screen()[:23]
            caller_rows = watched.caller.screen.display
            assert first_text(caller_rows) == first_text(shown)
            assert first_text(caller_rows)[0] == 3
            assert where(caller_rows, "Returning you to") == where(shown, "Returning you to")
        finally:
            watched.close()
        # The door wrote its bulletins at the end; the ANSI one starts with a form feed.
        with open(os.path.join(root, "bull", "OIL.ANS"), "rb") as f:
            assert f.read(1) == b"\x0c"

        # The league's score menu: the bulletin (its form feed is the door's clear) and the
        # league's scores.
        cfg = os.path.join(root, "VEKOIL.CFG")
        with open(cfg, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[14] = b"Y"
        with open(cfg, "wb") as f:
            f.write(b"\r\n".join(lines))
        write_league(root, {1: lf.Entry(1, "JANE CALLER", "07/22/95", 5, 12, 1234567)})
        watched = Watched(root)
        try:
            watched.caller.wait_for("Press a key to continue")
            watched.key("x")
            watched.caller.wait_for("Please Choose P, H, I, or Q")
            watched.key("h")
            watched.same_start("score menu", "[ Score Menu ]")
            watched.key("l")
            # Its first line is the form feed alone: the clear, then a line end.
            assert watched.same_start("high scores with a bulletin", "Vek Oil High Scores")[0] == 2
            assert b"\x0c" not in watched.caller.raw[watched.caller.raw.rindex(b"[ Score Menu ]"):]
            watched.caller.wait_for("Press a key to continue...")
            watched.key("x")
            watched.caller.wait_for("[ Score Menu ]")
            watched.key("i")
            watched.same_start("league scores", "InterBBS High Scores")
            watched.caller.wait_for("Press a key to continue...")
        finally:
            watched.close()
