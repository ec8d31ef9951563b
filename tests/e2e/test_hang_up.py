"""A caller who hangs up while the door is busy: the door ends within a second with
exit code 0, and leaves the files as a hang-up at a key wait would (nothing for an
unfinished game; a game that reached its summary recorded once)."""

import functools
import os
import signal
import tempfile
import time

from door_session import answer, make_bbs, run_together, start_game
from records_fixture import read_high_scores, read_players

XOFF = b"\x13"


def games_recorded(root):
    """Games played in the caller's player record, and those in the high-score table."""
    players = read_players(root)
    assert len(players) == 2, players
    table = [e for e in read_high_scores(root).table if e.name == "JANE CALLER"]
    return players[1].games_played, sum(e.games_played for e in table)


def wait_output(caller, text, timeout=30, since=0):
    """Waits until the door writes `text` after byte `since` of its output."""
    deadline = time.time() + timeout
    while text.encode("cp437") not in caller.raw[since:]:
        assert time.time() < deadline, "door never wrote %r; screen:\n%s" % (text, caller.text())
        caller.pump(0.02)


def in_a_pause(caller):
    """Passing with money to play: a two-second message pause."""
    caller.type("p")
    wait_output(caller, "You cannot pass your turn")


def during_the_computers_turn(caller):
    caller.type("b")
    answer(caller, "Buy Which Property >>", "2\r")
    wait_output(caller, "Slick Bought")


def mid_drill(caller):
    """Buys lot 2, waits out the computer's turn, then drills one of its wells."""
    caller.type("b")
    answer(caller, "Buy Which Property >>", "2\r")
    mark = len(caller.raw)
    wait_output(caller, "Your Choice >> ", since=mark)
    caller.pump(0.25)
    caller.type("d")
    wait_output(caller, "How many wells?", since=mark)
    caller.pump(0.25)
    mark = len(caller.raw)
    caller.type("1\r")
    # With one lot the door goes straight to its sites.
    wait_output(caller, "Press Enter to Choose Well", since=mark)
    # The chooser may throw away an Enter typed while it starts: press until it drills.
    deadline = time.time() + 20
    while b"Drilling this well cost" not in caller.raw[mark:]:
        assert time.time() < deadline, caller.text()
        caller.type("\r")
        caller.pump(0.3)


def in_the_summarys_pause(caller):
    caller.type("q")
    wait_output(caller, "The Winner of This Game Was")


def while_xoff_holds_output(caller):
    # The key and the XOFF arrive together: the price tags the key draws are held.
    os.write(caller.master, b"b" + XOFF)
    time.sleep(0.5)


# moment -> (how the caller gets there, games recorded afterwards in OILUSER.DAT and HISCORE.DAT)
MOMENTS = {
    "in a pause": (in_a_pause, (0, 0)),
    "during the computer's turn": (during_the_computers_turn, (0, 0)),
    "mid-drill": (mid_drill, (0, 0)),
    "in the summary's timed pause": (in_the_summarys_pause, (1, 1)),
    "while XOFF holds output": (while_xoff_holds_output, (0, 0)),
    # The BBS signals the hang-up while the port is still open: the hold must end too.
    "SIGHUP while XOFF holds output": (while_xoff_holds_output, (0, 0)),
}


def hang_up_at(moment):
    reach, recorded = MOMENTS[moment]
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = start_game(root)
        try:
            caller.release_slave()
            reach(caller)
            hung_up = time.monotonic()
            if moment.startswith("SIGHUP"):
                proc.send_signal(signal.SIGHUP)
            else:
                caller.hang_up()
            code = proc.wait(timeout=30)
            took = time.monotonic() - hung_up
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        assert code == 0, code
        assert took < 1.0, "the door took %.2f s to end" % took
        assert games_recorded(root) == recorded


def test_a_hang_up_at_any_moment_ends_the_door_within_a_second():
    run_together({m: functools.partial(hang_up_at, m) for m in MOMENTS})
