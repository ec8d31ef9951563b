"""First start on a multi-node BBS: eight doors started at the same moment on a
directory without OILUSER.DAT or HISCORE.DAT, each a new caller playing one game
whose end the eight reach together. All eight start, the player file holds each
caller once, and the high scores count every game."""

import functools
import os
import subprocess
import tempfile
import threading
import time

from door_session import answer, make_bbs, run_together
from records_fixture import HEADER, PLAYER_SIZE, read_high_scores, read_players
from vekterm import Caller, binary, faketime_env, write_crlf

NODES = 8
ROUNDS = 3
DAY = "@2027-03-14 10:00:00"
TODAY = "03/14/27"
NAMES = ["Ann Able", "Bob Baker", "Cy Cole", "Di Dunn", "Ed Egan", "Flo Fry", "Gus Gray",
         "Hal Hill"]


def make_nodes(root):
    """One configuration and drop directory per node, every caller on the node's COM1."""
    for node, name in enumerate(NAMES, start=1):
        make_bbs(root, node=node, user=name)
        drop = os.path.join(root, "drop" if node == 1 else "drop%d" % node, "door.sys")
        with open(drop, "rb") as f:
            lines = f.read().decode("cp437").split("\r\n")[:20]
        lines[0] = "COM1:"
        write_crlf(drop, lines)


def start_together(root, callers):
    """Starts a door per caller, all released at once when the file they wait for appears."""
    gate = os.path.join(root, "GO")
    procs = []
    for node, caller in enumerate(callers, start=1):
        env = dict(faketime_env(DAY), VEKOIL_COM1=caller.path)
        cfg = "VEKOIL.CFG" if node == 1 else "VEKOIL%d.CFG" % node
        # The gate's shell runs before the clock matters; libfaketime rides along.
        cmd = ["sh", "-c", 'while [ ! -e "$0" ]; do sleep 0.005; done; exec "$@"', gate,
               binary("VEKOIL"), cfg]
        procs.append(subprocess.Popen(cmd, cwd=root, env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT))
    time.sleep(0.5)  # every door is waiting for the gate
    with open(gate, "wb"):
        pass
    return procs


def play_one_game(caller, name, game_over):
    answer(caller, "Press a key to continue", "x")
    answer(caller, "Please Choose P, H, I, or Q", "p")
    answer(caller, "Your Choice >>", "q")
    caller.wait_for("The Winner of This Game Was")
    game_over.wait(timeout=30)  # the eight summaries end at the same moment
    caller.type("x")
    answer(caller, "Would You Like To Play Another Game?", "n")
    answer(caller, "Would You Like To Play Make Up Days?", "n")
    answer(caller, "Would You Like To View The Scores?", "n")
    answer(caller, "Would You Like To Leave The Sysop Feedback?", "n")
    caller.wait_for("Thanks for Playing Vek Oil, " + name.split()[0])


def one_round():
    with tempfile.TemporaryDirectory() as root:
        make_nodes(root)
        callers = [Caller() for _ in NAMES]
        procs = start_together(root, callers)
        game_over = threading.Barrier(NODES)
        try:
            run_together({n: functools.partial(play_one_game, c, n, game_over)
                          for c, n in zip(callers, NAMES)})
            assert [p.wait(timeout=30) for p in procs] == [0] * NODES
        finally:
            for p in procs:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            for c in callers:
                c.hang_up()

        assert os.path.getsize(os.path.join(root, "OILUSER.DAT")) == (NODES + 1) * PLAYER_SIZE
        players = read_players(root)
        assert players[0] == HEADER
        keys = sorted(" ".join((p.first, p.last)) for p in players[1:])
        assert keys == sorted(n.upper() for n in NAMES)
        assert all((p.games_played, p.last_date) == (1, TODAY) for p in players[1:]), players
        table = read_high_scores(root).table
        counted = sorted(e.name for e in table if e.games_played == 1)
        assert counted == sorted(n.upper() for n in NAMES), table
        assert not [n for n in os.listdir(root) if n.endswith((".tmp", ".BAD"))]
        os.remove(os.path.join(root, "GO"))


def test_eight_nodes_start_together_on_a_first_start_and_every_game_counts():
    for _ in range(ROUNDS):
        one_round()
