"""The door on its standard input and output, as a BBS that runs native doors starts it
(`VEKOIL VEKOIL.CFG --stdio`): the caller sits on a pseudo-terminal (or a socket) the test
makes and hands the door as stdin and stdout."""

import os
import signal
import socket
import subprocess
import tempfile
import termios
import time

import pytest

from door_session import answer, make_bbs
from field_player import BLACK, BOARD, LGREY, FieldPlayer, leave_door, wait_fresh
from records_fixture import read_players
from stdio_link import cooked, start_stdio_door, to_choice_line
from vekterm import Caller, TelnetCaller, binary


def ended_within(proc, seconds):
    """The exit code, once the door has ended within `seconds`."""
    start = time.time()
    code = proc.wait(timeout=10)
    assert time.time() - start < seconds, "the door took %.1fs to end" % (time.time() - start)
    return code


@pytest.fixture
def stdio_door():
    """Starts doors on stdio pseudo-terminals; kills any the test leaves running."""
    made = []

    def start(root, *switches, encoding="cp437"):
        caller = Caller(encoding=encoding)
        mode = cooked(caller._slave)
        proc = start_stdio_door(root, caller._slave, *switches)
        caller.release_slave()
        made.append((caller, proc))
        return caller, proc, mode

    yield start
    for caller, proc in made:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        if caller.master is not None:
            caller.hang_up()


def test_whole_game_on_stdio_shows_only_the_callers_screens_and_records_it(stdio_door):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc, mode = stdio_door(root)
        to_choice_line(caller)
        FieldPlayer(caller).play()
        leave_door(caller, proc)  # the thanks screen, then exit code 0

        # Nothing of the sysop's screen reached the caller: no status rows, no alternate
        # screen, no local renderer's colours; the terminal has its mode back.
        raw = bytes(caller.raw)
        for local in (b"Time Left", b"[HOME] For Help", b"\x1b[?1049h", b"\x1b[0;9"):
            assert local not in raw, local
        assert termios.tcgetattr(caller.master)[3] == mode[3]
        assert proc.stderr.read() == b""

        jane = read_players(root)[1]
        assert (jane.first, jane.last, jane.games_played, jane.days_played) == \
            ("JANE", "CALLER", 1, 1)
        with open(os.path.join(root, "VEKOIL.1"), "rb") as f:
            assert f.read().count(b"played game number 1 for day") == 1


@pytest.mark.parametrize("end", ["pty closed", "socket closed", "SIGHUP", "SIGHUP under XOFF"])
def test_caller_gone_mid_game_ends_the_door_at_once_with_nothing_recorded(stdio_door, end):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        if end == "socket closed":
            door_end, caller_end = socket.socketpair()
            proc = start_stdio_door(root, door_end.fileno())
            door_end.close()
            caller = TelnetCaller(caller_end)
        else:
            caller, proc, mode = stdio_door(root)
        try:
            to_choice_line(caller)
            caller.type("b")
            caller.wait_for("Buy Which Property >>")
            if end == "SIGHUP under XOFF":
                # The caller held output and went silent; the end's last bytes wait on it.
                os.write(caller.master, b"\x13")
                time.sleep(0.3)
            if end.startswith("SIGHUP"):
                proc.send_signal(signal.SIGHUP)
            else:
                caller.hang_up()
            assert ended_within(proc, 2) == 0
            if end.startswith("SIGHUP"):  # the terminal is still there, in its own mode again
                assert termios.tcgetattr(caller.master)[3] == mode[3]
        finally:
            if proc.poll() is None:
                proc.kill()
        jane = read_players(root)[1]
        assert (jane.games_played, jane.total_money) == (0, 0)


def site_colour(caller, lot, index):
    col, row = BOARD[lot][3][index]
    return caller.colour(col, row)


def test_remote_cursor_keys_are_one_key_each(stdio_door):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc, _ = stdio_door(root)
        to_choice_line(caller)

        # Down arrow at the choice line is no key at all: "[" and "B" would open the
        # purchase. The next real key still works.
        caller.pump(0.3)
        mark = len(caller.raw)
        caller.type("\x1b[B\x1bOB")
        caller.pump(0.6)
        assert bytes(caller.raw[mark:]) == b"", caller.text()
        caller.type("b")
        answer(caller, "Buy Which Property >>", "2\r")  # lot 2: two sites
        caller.wait_for("You Bought Property 2")

        # Drill: with one lot the picker opens on its first site; the arrows move the
        # cursor between the lot's two sites as 6/2 and 4/8 do.
        wait_fresh(caller, "Your Choice >> ", len(caller.raw), skip=True)
        answer(caller, "Your Choice >>", "d")
        answer(caller, "How many wells? (1-2)>>", "1\r")
        caller.wait_for("Press Enter to Choose Well")
        caller.pump(0.3)
        cursor = (BLACK, LGREY)
        assert site_colour(caller, 2, 0) == cursor
        for key, at in [("\x1b[C", 1), ("\x1bOA", 0), ("\x1b[B", 1), ("\x1b[D", 0)]:
            caller.type(key)
            caller.pump(0.3)
            assert site_colour(caller, 2, at) == cursor, (key, caller.text())
            assert site_colour(caller, 2, 1 - at) != cursor, (key, caller.text())
        caller.type("\x1bOP\x1b[17~")  # function keys are no keys either
        caller.pump(0.3)
        assert site_colour(caller, 2, 0) == cursor
        assert caller.at(3, 21, 26) == "Press Enter to Choose Well"


def test_utf8_caller_sees_the_same_field_as_a_code_page_437_caller(stdio_door):
    with tempfile.TemporaryDirectory() as root437, tempfile.TemporaryDirectory() as root8:
        make_bbs(root437)
        make_bbs(root8)
        callers = []
        for root, switches, encoding in [(root437, (), "cp437"), (root8, ("--utf8",), "utf-8")]:
            caller, _, _ = stdio_door(root, *switches, encoding=encoding)
            to_choice_line(caller)
            caller.pump(0.5)
            callers.append(caller)
        pc, utf8 = callers
        assert "■[ Drilling Field ]■" in utf8.text()
        assert b"\xe2\x96\xa0" in utf8.raw and b"\xfe" not in utf8.raw
        for row in range(23):
            for col in range(80):
                a, b = pc.screen.buffer[row][col], utf8.screen.buffer[row][col]
                assert (a.data, a.fg, a.bg, a.bold) == (b.data, b.fg, b.bg, b.bold), \
                    (col + 1, row + 1, a, b)


def test_unknown_switch_is_one_start_up_line():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        proc = subprocess.run([binary("VEKOIL"), "VEKOIL.CFG", "--sdtio"], cwd=root,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        assert proc.returncode == 0
        assert proc.stdout.decode("utf-8").strip("\x07\r\n") == \
            "■ ERROR: Unknown switch '--sdtio'!"
