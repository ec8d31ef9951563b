"""A caller on a pseudo-terminal plays the door from the title to the thanks screen."""

import os
import subprocess
import tempfile
import time

import pytest

from vekterm import Caller, binary, write_crlf


def make_bbs(root, games_per_day="5"):
    """A door directory with its configuration, a DOOR.SYS drop file for COM1 and bulletins."""
    drop = os.path.join(root, "drop")
    os.makedirs(drop)
    os.makedirs(os.path.join(root, "bull"))
    write_crlf(os.path.join(root, "VEKOIL.CFG"), [
        "GAP", drop, "Test BBS", "Sysop", "0",
        os.path.join(root, "bull", "OIL.ASC"), os.path.join(root, "bull", "OIL.ANS"),
        os.path.join(root, "COMMENTS.TXT"), games_per_day, "3", "5", "A",
        "Donated by the tests", "Slick", "N"])
    door_sys = ["COM1:", "14400", "8", "1", "14400", "Y", "Y", "Y", "Y", "Jane Caller",
                "Town", "555", "555", "secret", "20", "1", "01/01/26", "3600", "60", "GR"]
    write_crlf(os.path.join(drop, "door.sys"), door_sys)
    return root


def start_door(root, caller, faketime=None):
    env = dict(os.environ, VEKOIL_COM1=caller.path)
    cmd = [binary("VEKOIL"), "VEKOIL.CFG"]
    if faketime:
        cmd = ["faketime", faketime] + cmd
    return subprocess.Popen(cmd, cwd=root, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def start_game(root):
    """Starts the door for a caller and plays from the title to the first choice line."""
    caller = Caller()
    proc = start_door(root, caller)
    answer(caller, "Press a key to continue", "x")
    answer(caller, "Please Choose P, H, I, or Q", "p")
    caller.wait_for("Your Choice >>")
    return caller, proc


def answer(caller, prompt, keys):
    caller.wait_for(prompt)
    caller.type(keys)


def finish(proc, timeout=30):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise


def test_first_caller_plays_a_game_and_leaves_feedback():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = start_game(root)
        # The field: titles, legend and stats panel at their places and colours.
        assert caller.at(30, 1, 20) == "■[ Drilling Field ]■"
        assert caller.colour(31, 1) == (14, 2)
        assert caller.at(30, 18, 13) == "[I]nformation"
        assert caller.at(58, 18, 4) == "Jane"
        assert caller.at(58, 21, 6) == "25,000"
        caller.type("q")
        answer(caller, "The Winner of This Game Was Jane", "x")
        answer(caller, "Would You Like To Play Another Game?", "n")
        answer(caller, "Would You Like To Play Make Up Days?", "n")
        answer(caller, "Would You Like To View The Scores?", "n")
        answer(caller, "Would You Like To Leave The Sysop Feedback?", "y")
        caller.wait_for("Enter a Blank line to Exit")
        time.sleep(0.5)  # the field throws away keys typed before it opens
        caller.type("Nice game\r\r")
        answer(caller, "Save Comments?", "y")
        caller.wait_for("Thanks for Playing Vek Oil, Jane")
        assert finish(proc) == 0

        assert os.path.getsize(os.path.join(root, "OILUSER.DAT")) == 152
        assert os.path.getsize(os.path.join(root, "HISCORE.DAT")) == 549
        with open(os.path.join(root, "bull", "OIL.ASC"), "rb") as f:
            assert b"Jane Caller" in f.read()
        with open(os.path.join(root, "COMMENTS.TXT"), "rb") as f:
            comments = f.read().decode("cp437")
        assert "Feedback about door game Vek Oil v1.0 :" in comments
        assert "Nice game\r\n" + "=" * 65 + "\r\n" in comments
        with open(os.path.join(root, "VEKOIL.1"), "rb") as f:
            log = f.read().decode("cp437")
        assert "User Jane Caller entered Vek Oil" in log
        assert "User Jane Caller played game number 1 for day" in log
        assert "User Jane Caller exited Vek Oil normally" in log


def test_hang_up_during_the_game_records_nothing():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = start_game(root)
        caller.release_slave()
        caller.hang_up()
        assert finish(proc) == 0
        with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
            record = f.read()[76:]
        assert len(record) == 76
        assert record[39:41] == b"\x00\x00"  # no game played


def test_start_up_failure_is_one_line_and_exit_code_zero():
    with tempfile.TemporaryDirectory() as root:
        proc = subprocess.run([binary("VEKOIL")], cwd=root, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=10)
        assert proc.returncode == 0
        assert proc.stdout.decode("utf-8") .strip("\x07\r\n") == \
            "■ ERROR: Config file name not specified on command line!"
