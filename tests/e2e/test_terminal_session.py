"""The terminal layer on a real line: a door session without the game (tests/tools/session_demo)
on a pseudo-terminal, seen by the caller through pyte and by the sysop in a tmux pane."""

import os
import re
import select
import subprocess
import tempfile
import time

import pytest

from vekterm import Caller, SysopPane, binary, checked_terminal, terminal_check

DEMO = binary(os.path.join("tests", "session_demo"))
XOFF, XON = b"\x13", b"\x11"

# What the screen mode writes: column, row, PC foreground, background, text.
SCREEN_TEXTS = [
    (10, 3, 14, 1, "Yellow on blue"),
    (30, 5, 11, 5, "Light cyan on magenta"),
    (40, 7, 12, 0, "Light red"),
    (61, 20, 0, 7, "Black on grey"),
    (1, 23, 15, 4, "■ Row 23 ■"),
    (1, 17, 10, 0, "Green line"),
    (1, 18, 10, 0, "still green"),  # the line end put the colour back
    (1, 15, 7, 0, "READY"),
]

# The sysop's status rows for the demo's caller: column, row, text.
STATUS_TEXTS = [
    (2, 24, "Demo Caller "),
    (34, 24, "Session Demo"),
    (66, 24, "Time On  :   0"),
    (2, 25, "Security Level: 10"),
    (33, 25, "[HOME] For Help"),
    (52, 25, "(14400)"),
    (66, 25, "Time Left : 30"),
]


def start_demo(mode, caller):
    env = dict(os.environ, VEKOIL_COM1=caller.path)
    return subprocess.Popen([DEMO, mode], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def finish(proc, timeout=30):
    """The exit code and what the demo printed once its session was over."""
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise
    return proc.returncode, out.decode("cp437")


def read_for(caller, seconds, until=None):
    """Reads the caller's line for `seconds`, or until `until` (bytes) has arrived."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if until is not None and until in caller.raw:
            return True
        r, _, _ = select.select([caller.master], [], [], 0.02)
        if r:
            data = os.read(caller.master, 65536)
            caller.raw += data
            caller.stream.feed(data.decode("cp437"))
    return until is not None and until in caller.raw


def line_numbers(data):
    return [int(n) for n in re.findall(rb"LINE (\d{3})", data)]


@pytest.fixture
def caller_and_demo():
    """Starts a caller and the demo in a mode; the demo is killed if it outlives the test."""
    made = []

    def start(mode, **caller_args):
        caller = Caller(**caller_args)
        proc = start_demo(mode, caller)
        made.append((caller, proc))
        return caller, proc

    yield start
    for caller, proc in made:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        caller.release_slave()
        if caller.master is not None:
            caller.hang_up()


def test_caller_sees_texts_at_their_places_and_colours_and_each_key(caller_and_demo):
    caller, proc = caller_and_demo("screen")
    caller.wait_for("READY")
    for col, row, fg, bg, text in SCREEN_TEXTS:
        assert caller.at(col, row, len(text)) == text, (col, row, text)
        assert caller.colour(col, row) == (fg, bg), (col, row, text)
        assert caller.colour(col + len(text) - 1, row) == (fg, bg), (col, row, text)
    # Nothing of the sysop's status rows reaches the caller.
    assert caller.row(24).strip() == "" and caller.row(25).strip() == ""

    for key, shown in [("a", "KEY 61"), ("\r", "KEY 0D"), ("\x1b", "KEY 1B"), ("\xff", "KEY FF")]:
        os.write(caller.master, key.encode("latin-1"))
        caller.wait_for(shown)
        assert caller.colour(5, 12) == (15, 0)
    # A cursor or function key is one key, which a character wait passes over: neither
    # its ESC nor its letters come through; a lone ESC above still did.
    mark = len(caller.raw)
    os.write(caller.master, b"\x1b[B\x1bOP\x1b[17~z")
    caller.wait_for("KEY 7A")
    assert re.findall(rb"KEY ([0-9A-F]{2})", bytes(caller.raw[mark:])) == [b"7A"]
    caller.type("q")
    caller.wait_for("KEY 71")
    assert finish(proc) == (0, "exit 0\n")


def start_flood(caller):
    caller.wait_for("Press a key for the flood")
    os.write(caller.master, b"g")  # not type(): its pumping would read the whole flood
    assert read_for(caller, 20, until=b"LINE 010")


@pytest.mark.parametrize("when", ["in a key wait", "while output is held by XOFF"])
def test_hang_up_ends_the_session_with_code_zero(caller_and_demo, when):
    if when == "in a key wait":
        caller, proc = caller_and_demo("screen")
        caller.wait_for("READY")
    else:
        caller, proc = caller_and_demo("flood")
        start_flood(caller)
        os.write(caller.master, XOFF)
        read_for(caller, 0.5)
    caller.release_slave()
    caller.hang_up()
    code, out = finish(proc)
    assert (code, out) == (0, "ended 0\n")


@pytest.mark.parametrize("terminal, answer_ansi, rip_reply, result", [
    ("ANSI terminal", True, None, "ANSI=1 RIP=0 LEFT=0"),
    ("silent line", False, None, "ANSI=0 RIP=0 LEFT=0"),
    ("RIP terminal", True, "RIPSCRIP015400", "ANSI=1 RIP=1 LEFT=0"),
])
def test_probes_tell_the_terminal_and_take_its_whole_answer(
        caller_and_demo, terminal, answer_ansi, rip_reply, result):
    # A RIP terminal answers both probes, in the order they came.
    caller, proc = caller_and_demo("probe", answer_ansi=answer_ansi, rip_answer=rip_reply)
    caller.wait_for("ANSI=")
    assert result in caller.text(), terminal
    code, out = finish(proc)
    assert (code, out) == (0, result + "\nexit 0\n"), terminal
    # Both probes went out together, each followed by the bytes that wipe it off a plain
    # terminal.
    assert b"\x1b[!" + b"\b \b" * 3 + b"\x1b[6n" + b"\b \b" * 4 in caller.raw


def hold_and_check(caller):
    """After XOFF only bytes already in flight arrive; then the line stays quiet for a second."""
    before = len(caller.raw)
    os.write(caller.master, XOFF)
    read_for(caller, 0.3)
    in_flight = line_numbers(caller.raw[before:])
    assert len(in_flight) <= 10, in_flight
    held_at = len(caller.raw)
    read_for(caller, 1.0)
    assert caller.raw[held_at:] == b""
    return line_numbers(caller.raw)[-1]


def test_xoff_holds_output_until_xon_or_any_other_byte(caller_and_demo):
    caller, proc = caller_and_demo("flood")
    start_flood(caller)
    held = hold_and_check(caller)
    assert held < 150
    os.write(caller.master, XON)
    assert read_for(caller, 20, until=b"LINE %03d" % (held + 5))

    assert read_for(caller, 20, until=b"LINE 150")
    held = hold_and_check(caller)
    assert held < 300
    # Any other byte releases the hold too, and is kept as the caller's key.
    os.write(caller.master, b"x")
    assert read_for(caller, 20, until=b"DONE")
    assert line_numbers(caller.raw) == list(range(1, 301))
    caller.wait_for("KEY 78")
    assert finish(proc) == (0, "exit 0\n")


def test_sysop_pane_mirrors_the_screen_shows_status_rows_and_restores_the_terminal():
    caller = Caller()
    with tempfile.TemporaryDirectory() as root:
        stty = os.path.join(root, "stty")
        command = checked_terminal(DEMO + " screen", stty)
        pane = SysopPane(command, cwd=root, env={"VEKOIL_COM1": caller.path},
                         name="veksess%d_pane" % os.getpid())
        try:
            try:
                caller.wait_for("READY")
            except AssertionError as e:
                raise AssertionError("%s\nsysop's pane:\n%s" % (e, pane.capture()))
            pane.wait_for("READY")
            caller.type("z")
            caller.wait_for("KEY 7A")
            lines = pane.wait_for("KEY 7A").splitlines()
            for col, row, _, _, text in SCREEN_TEXTS + [(5, 12, 15, 0, "KEY 7A")]:
                assert lines[row - 1][col - 1:col - 1 + len(text)] == text, (col, row, text)
                assert caller.at(col, row, len(text)) == text, (col, row, text)
            for col, row, text in STATUS_TEXTS:
                assert lines[row - 1][col - 1:col - 1 + len(text)] == text, (col, row, text)

            pane.keys("q")  # the sysop's keys reach the same key wait
            code, before, after = terminal_check(stty)
            assert code == 0
            assert before == after
            screen = pane.wait_for("exit 0")
            assert "Demo Caller" not in screen  # the status rows went with the door's screen
        finally:
            pane.close()
            caller.release_slave()
            caller.hang_up()
