"""One caller's name on two nodes at once (two DOOR.SYS nodes in one door directory, two a
day): node 1 is in a game when node 2's session plays and finishes its games, then node 1
finishes. Each game's booking reads the record again and adds to it, so no game is lost and
games left never passes the limit (nor wraps below 0): on one day, with one game left,
across midnight, and across the month change where node 2 used the new day's games. The
high scores and the bulletin follow the record."""

import datetime
import os
import time

import pytest

from after_game import AFTER_A_GAME, FEEDBACK
from door_session import answer, finish, make_bbs, start_door
from records_fixture import Entry, HighScores, Player, read_high_scores, read_players, \
    write_high_scores, write_players
from field_player import type_after_drain
from vekterm import Caller

GAME = 25000  # a game quit at its first move ends with the starting money


def zed(**fields):
    return Player(first="ZED", last="ALPHA", **fields)


def log_on(caller, another_game):
    """From the title into a game; `another_game` when the day's first game is played."""
    answer(caller, "Press a key to continue", "x")
    answer(caller, "Please Choose P, H, I, or Q", "p")
    if another_game:
        answer(caller, "Would You Like To Play Another Game?", "y")
    caller.wait_for("Your Choice >>")


def quit_game(caller):
    """Quits the game at its first move; the output mark after the summary's key."""
    answer(caller, "Your Choice >>", "q")
    caller.wait_for("The Winner of This Game Was")
    return type_after_drain(caller, "x")


def leave(caller, mark):
    """No to every question after byte `mark` of the door's output, until the thanks."""
    deadline = time.time() + 60
    while b"Thanks for Playing Vek Oil, Zed" not in caller.raw[mark:]:
        assert time.time() < deadline, caller.text()
        caller.pump(0.1)
        fresh = caller.raw[mark:].decode("cp437")
        if FEEDBACK in fresh or any(q in fresh for q in AFTER_A_GAME):
            mark = type_after_drain(caller, "n")


# (name, prepared record or None, prepared high scores or None, node 1's start, node 1 asked
#  for another game, node 2's start, node 2 asked, node 2's games, the record expected).
CASES = [
    ("same day", None, None,
     "2027-03-14 09:15:00", False, "2027-03-14 09:15:05", False, 1,
     zed(last_date="03/14/27", extra_days_left=2, games_left=0, days_played=1,
         games_played=2, total_money=2 * GAME, days=[14])),
    ("one game left",
     zed(last_date="03/14/27", extra_days_left=2, games_left=1, days_played=1,
         games_played=1, total_money=40000, days=[14]), None,
     "2027-03-14 18:00:00", True, "2027-03-14 18:00:05", True, 1,
     zed(last_date="03/14/27", extra_days_left=2, games_left=0, days_played=1,
         games_played=3, total_money=40000 + 2 * GAME, days=[14])),
    ("across midnight",
     zed(last_date="03/14/27", extra_days_left=2, games_left=1, days_played=2,
         games_played=3, total_money=60000, days=[13, 14]), None,
     "2027-03-14 23:59:55", True, "2027-03-15 00:00:02", False, 1,
     zed(last_date="03/15/27", extra_days_left=1, games_left=1, days_played=3,
         games_played=5, total_money=60000 + 2 * GAME, days=[13, 14, 15])),
    ("across the month change",
     zed(last_date="02/28/28", extra_days_left=3, games_left=0, days_played=2,
         games_played=4, total_money=90000, days=[27, 28]),
     HighScores("02/01/28", table=[Entry("ZED ALPHA", "02/28/28", 2, 4, 90000)]),
     "2028-02-29 23:59:55", False, "2028-03-01 00:00:02", False, 2,
     zed(last_date="03/01/28", extra_days_left=2, games_left=0, days_played=1,
         games_played=3, total_money=3 * GAME, days=[1])),
]


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_both_nodes_games_are_counted_within_the_limit(tmp_path, case):
    _, record, scores, first_at, first_asked, second_at, second_asked, second_games, \
        expected = case
    root = str(tmp_path)
    make_bbs(root, games_per_day="2", node=1, user="Zed Alpha")
    make_bbs(root, games_per_day="2", node=2, user="Zed Alpha")
    if record:
        write_players(root, [record])
    if scores:
        write_high_scores(root, scores)
    one, two = Caller(), Caller()
    procs = []
    try:
        started = time.time()
        procs.append(start_door(root, one, faketime=first_at, node=1))
        log_on(one, first_asked)
        procs.append(start_door(root, two, faketime=second_at, node=2))
        log_on(two, second_asked)
        for game in range(second_games):
            mark = quit_game(two)
            if game + 1 < second_games:
                answer(two, "Would You Like To Play Another Game?", "y")
        leave(two, mark)
        assert finish(procs[1]) == 0

        # Node 1's clock, started earlier, reaches node 2's start (past midnight) before
        # its game ends, as one clock of the machine would.
        ahead = (datetime.datetime.fromisoformat(second_at)
                 - datetime.datetime.fromisoformat(first_at)).total_seconds()
        time.sleep(max(0.0, started + ahead + 1 - time.time()))
        mark = quit_game(one)
        leave(one, mark)
        assert finish(procs[0]) == 0
        # With the record at the limit, node 1 is not offered another game.
        offered = b"Would You Like To Play Another Game?" in one.raw[mark:]
        assert offered == (expected.games_left > 0)
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    players = read_players(root)
    assert players[1:] == [expected]
    high = read_high_scores(root)
    assert high.table[0] == Entry("ZED ALPHA", expected.last_date, expected.days_played,
                                  expected.games_played, expected.total_money)
    if scores:  # the month was closed by node 2: last month's leader kept
        assert high.maintenance_date == expected.last_date
        assert (high.last_month_name, high.last_month_score) == ("ZED ALPHA", 90000)
    for bulletin in ("OIL.ASC", "OIL.ANS"):
        with open(os.path.join(root, "bull", bulletin), "rb") as f:
            text = f.read().decode("cp437")
        line = next(l for l in text.split("\r\n") if "Zed Alpha" in l)
        assert "{:,}".format(expected.total_money) in line, line
