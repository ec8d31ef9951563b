"""A caller on a pseudo-terminal plays the door from the title to the thanks screen."""

import os
import re
import subprocess
import tempfile
import time

from door_session import (answer, check_bulletins, finish, log_lines, make_bbs, start_door,
                          start_game)
from records_fixture import (EMPTY, PLAYER_SIZE, Entry, HighScores, Player, read_high_scores,
                             read_players)
from vekterm import Caller, binary


# --- Reading the door's files back, field by field --------------------------------------


def player_file(root):
    """The header bytes and the decoded player records of OILUSER.DAT."""
    with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
        header = f.read(PLAYER_SIZE)
    return header, read_players(root)[1:]


def check_session_log(lines, name, date, hour_pattern, play_day):
    """One session's log: the rule, then entered / played game 1 / exited, each stamped."""
    stamp = re.escape(date) + " " + hour_pattern + r":[0-5]\d:[0-5]\d [ap]\.m\. User "
    assert lines[0] == "-" * 63
    patterns = [stamp + re.escape(name + " entered Vek Oil") + "$",
                stamp + re.escape(name + " played game number 1 for day %d" % play_day) + "$",
                stamp + re.escape(name + " exited Vek Oil normally") + "$"]
    assert len(lines) == 4, lines
    for line, pattern in zip(lines[1:], patterns):
        assert re.match(pattern, line), (line, pattern)


def quit_game_and_leave(caller, name, feedback=None):
    """From the choice line: Q, the summary, no more games, no scores, the feedback question."""
    caller.type("q")
    answer(caller, "The Winner of This Game Was " + name, "x")
    answer(caller, "Would You Like To Play Another Game?", "n")
    answer(caller, "Would You Like To Play Make Up Days?", "n")
    answer(caller, "Would You Like To View The Scores?", "n")
    answer(caller, "Would You Like To Leave The Sysop Feedback?", "y" if feedback else "n")
    if feedback:
        caller.wait_for("Enter a Blank line to Exit")
        time.sleep(0.5)  # the field throws away keys typed before it opens
        caller.type(feedback + "\r\r")
        answer(caller, "Save Comments?", "y")
    caller.wait_for("Thanks for Playing Vek Oil, " + name)


# A fixed afternoon: one-digit p.m. hours are stamped with a space before the hour.
FIRST_CALL = "@2027-03-14 15:04:05"
FIRST_DATE = "03/14/27"


def test_first_caller_plays_a_game_and_leaves_feedback():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = start_game(root, faketime=FIRST_CALL)
        try:
            # The field: titles, legend and stats panel at their places and colours.
            assert caller.at(30, 1, 20) == "■[ Drilling Field ]■"
            assert caller.colour(31, 1) == (14, 2)
            assert caller.at(30, 18, 13) == "[I]nformation"
            assert caller.at(58, 18, 4) == "Jane"
            assert caller.at(58, 21, 6) == "25,000"
            quit_game_and_leave(caller, "Jane", feedback="Nice game")
            assert finish(proc) == 0
        finally:
            if proc.poll() is None:
                proc.kill()

        # The player file: the header, then Jane after one game of 25,000 on the 14th.
        header, players = player_file(root)
        assert header == bytes([3]) + b"1.0" + bytes(72)
        assert players == [Player(
            "JANE", "CALLER", FIRST_DATE,
            extra_days_left=2,  # 3 configured, one used by the first game of a day
            games_left=4, days_played=1, games_played=1, total_money=25000, days=[14])]

        scores = read_high_scores(root)
        assert scores == HighScores(
            FIRST_DATE, table=[Entry("JANE CALLER", FIRST_DATE, 1, 1, 25000)] + [EMPTY] * 9)
        assert check_bulletins(root, scores)
        with open(os.path.join(root, "bull", "OIL.ASC"), "rb") as f:
            assert f.read().split(b"\r\n")[10] == \
                b"     1.    " + b"Jane Caller".ljust(25) + b"     1" + b"       1" + \
                b"       14th" + b" " * 11 + b"25,000"

        with open(os.path.join(root, "COMMENTS.TXT"), "rb") as f:
            comments = f.read().decode("cp437")
        assert re.fullmatch(
            "\r\nFeedback about door game Vek Oil v1\\.0 :\r\n"
            "From Jane Caller on 03/14/27 at  3:0\\d:[0-5]\\d p\\.m\\. :\r\n"
            "\r\nNice game\r\n" + "=" * 65 + "\r\n", comments), repr(comments)

        check_session_log(log_lines(root, 1), "Jane Caller", FIRST_DATE, " 3", 14)


SECOND_CALL = "@2027-03-14 09:15:00"


def test_two_nodes_play_at_once_and_share_the_files():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root, node=1, user="Jane Caller")
        make_bbs(root, node=2, user="Bob Driller")
        jane, bob = Caller(), Caller()
        procs = []
        try:
            # Node 1 creates the player file; node 2 joins while node 1 waits at its title.
            procs.append(start_door(root, jane, faketime=SECOND_CALL, node=1))
            jane.wait_for("Press a key to continue")
            procs.append(start_door(root, bob, faketime=SECOND_CALL, node=2))
            bob.wait_for("Press a key to continue")
            for caller in (jane, bob):
                caller.type("x")
                answer(caller, "Please Choose P, H, I, or Q", "p")
                caller.wait_for("Your Choice >>")
            # Both are in a game now; each ends it, one after the other, and is recorded.
            for caller, name in ((jane, "Jane"), (bob, "Bob")):
                caller.type("q")
                answer(caller, "The Winner of This Game Was " + name, "x")
                caller.wait_for("Would You Like To Play Another Game?")
            for caller, name in ((jane, "Jane"), (bob, "Bob")):
                caller.type("n")
                answer(caller, "Would You Like To Play Make Up Days?", "n")
                answer(caller, "Would You Like To View The Scores?", "n")
                answer(caller, "Would You Like To Leave The Sysop Feedback?", "n")
                caller.wait_for("Thanks for Playing Vek Oil, " + name)
            assert [finish(p) for p in procs] == [0, 0]
        finally:
            for p in procs:
                if p.poll() is None:
                    p.kill()
                    p.wait()

        header, players = player_file(root)
        assert header == bytes([3]) + b"1.0" + bytes(72)
        played = dict(last_date=FIRST_DATE, extra_days_left=2, games_left=4, days_played=1,
                      games_played=1, total_money=25000, days=[14])
        assert players == [Player("JANE", "CALLER", **played), Player("BOB", "DRILLER", **played)]

        # Equal totals: Bob's first sort puts him after Jane (the plain bulletin); the sort for
        # the ANSI bulletin exchanges the two again, and that order is the one stored.
        jane_entry = Entry("JANE CALLER", FIRST_DATE, 1, 1, 25000)
        bob_entry = Entry("BOB DRILLER", FIRST_DATE, 1, 1, 25000)
        scores = read_high_scores(root)
        assert scores == HighScores(FIRST_DATE, table=[bob_entry, jane_entry] + [EMPTY] * 8)
        assert check_bulletins(root, scores, plain_entries=[jane_entry, bob_entry] + [EMPTY] * 8)

        check_session_log(log_lines(root, 1), "Jane Caller", FIRST_DATE, "9", 14)
        check_session_log(log_lines(root, 2), "Bob Driller", FIRST_DATE, "9", 14)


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
