"""The first session of a new month closes the old one in the player file, the scores and bulletins."""

import os
import re
import tempfile
import time

import pytest

from door_session import (answer, check_bulletins, finish, log_lines, make_bbs, start_door,
                          visit_and_leave)
from records_fixture import (EMPTY, HEADER, Entry, HighScores, Player, read_high_scores,
                             read_players, write_high_scores, write_players)
from vekterm import Caller

MAINTENANCE_TEXT = "Performing Monthly Maintenance Activities... Please wait."

# Players as the old month left them; Jane Caller is the caller of every session.
JANE = Player("JANE", "CALLER", "03/28/26", extra_days_left=2, games_left=1, days_played=5,
              games_played=9, total_money=120000, days=[3, 7, 9, 20, 28])
BOB = Player("BOB", "SMITH", "03/12/26", extra_days_left=0, games_left=0, days_played=1,
             games_played=3, total_money=90000, days=[12])
CHER = Player("CHER", "", "03/31/26", extra_days_left=3, games_left=4, days_played=31,
              games_played=40, total_money=-5000, days=list(range(1, 32)))
PLAYERS = [JANE, BOB, CHER]

LEADER_TABLE = [Entry("JANE CALLER", "03/28/26", 5, 9, 120000),
                Entry("BOB SMITH", "03/12/26", 1, 3, 90000)]


def enter_and_quit(root, faketime):
    """One caller session under `faketime` that quits at the main menu; returns what was sent."""
    return visit_and_leave(root, faketime=faketime).raw.decode("cp437")


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("cp437").split("\r\n")


def visible(line):
    return re.sub(r"\x1b\[[0-9;]*m", "", line)


def stale_bulletins(root):
    for name in ("OIL.ASC", "OIL.ANS"):
        with open(os.path.join(root, "bull", name), "wb") as f:
            f.write(b"STALE BULLETIN\r\n")


@pytest.mark.parametrize("table, all_time, last_month, want_all_time, want_last_month", [
    # The month's leader beats the all-time score and takes both places.
    (LEADER_TABLE, ("ANN OLD", 100000), ("OLD CHAMP", 777),
     ("JANE CALLER", 120000), ("JANE CALLER", 120000)),
    # A leader who only equals the all-time score leaves its holder in place.
    (LEADER_TABLE, ("ANN OLD", 120000), ("OLD CHAMP", 777),
     ("ANN OLD", 120000), ("JANE CALLER", 120000)),
    # Nobody played: last month's best player stays.
    ([], ("ANN OLD", 100000), ("OLD CHAMP", 777),
     ("ANN OLD", 100000), ("OLD CHAMP", 777)),
], ids=["leader-beats-all-time", "leader-ties-all-time", "nobody-played"])
def test_new_month_resets_players_and_moves_the_leader(table, all_time, last_month,
                                                       want_all_time, want_last_month):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_players(root, PLAYERS)
        write_high_scores(root, HighScores("03/02/26", all_time[0], all_time[1],
                                           last_month[0], last_month[1], table))
        stale_bulletins(root)

        sent = enter_and_quit(root, "2026-04-01 09:30:00")
        assert MAINTENANCE_TEXT in sent
        assert "All Done With Monthly Maintenance!!!" in sent

        # Month statistics cleared; names, last play dates, extra days and games left kept.
        records = read_players(root)
        assert records[0] == HEADER
        assert records[1:] == [Player(p.first, p.last, p.last_date, p.extra_days_left,
                                      p.games_left, 0, 0, 0, []) for p in PLAYERS]

        scores = read_high_scores(root)
        assert scores.maintenance_date == "04/01/26"
        assert (scores.all_time_name, scores.all_time_score) == want_all_time
        assert (scores.last_month_name, scores.last_month_score) == want_last_month
        assert scores.table == [EMPTY] * 10

        def money(value):
            return "{:,}".format(value)

        ascii_lines = read_lines(os.path.join(root, "bull", "OIL.ASC"))
        assert ascii_lines[3].strip() == "All Time Hi Scorer: %s with %s" % (
            want_all_time[0], money(want_all_time[1]))
        assert ascii_lines[5].strip() == "Last Months Hi Scorer: %s with %s" % (
            want_last_month[0], money(want_last_month[1]))
        assert ascii_lines[10:20] == [" " * 70] * 10
        ansi_lines = read_lines(os.path.join(root, "bull", "OIL.ANS"))
        assert visible(ansi_lines[3]).strip() == ascii_lines[3].strip()
        assert visible(ansi_lines[5]).strip() == ascii_lines[5].strip()
        assert ansi_lines[10:20] == [" " * 70] * 10


def test_same_month_a_year_later_changes_nothing():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        april = [Player("JANE", "CALLER", "04/20/26", 2, 0, 2, 4, 80000, [3, 20]),
                 Player("BOB", "SMITH", "04/12/26", 0, 0, 1, 3, 60000, [12])]
        write_players(root, april)
        write_high_scores(root, HighScores("04/01/26", "ANN OLD", 100000, "OLD CHAMP", 777, [
            Entry("JANE CALLER", "04/20/26", 2, 4, 80000),
            Entry("BOB SMITH", "04/12/26", 1, 3, 60000)]))
        with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
            players_before = f.read()
        with open(os.path.join(root, "HISCORE.DAT"), "rb") as f:
            scores_before = f.read()

        sent = enter_and_quit(root, "2027-04-25 09:30:00")
        assert MAINTENANCE_TEXT not in sent

        with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
            assert f.read() == players_before
        with open(os.path.join(root, "HISCORE.DAT"), "rb") as f:
            assert f.read() == scores_before


# Node 1's caller begins a game a few seconds before the end of February; its
# clock runs on past midnight while the game goes on.
LAST_EVENING = "@2024-02-29 23:59:50"
SECONDS_TO_MIDNIGHT = 10
AMY = Player("AMY", "EARLY", "02/29/24", extra_days_left=2, games_left=3, days_played=2,
             games_played=6, total_money=125000, days=[28, 29])
BEN = Player("BEN", "SMITH", "02/12/24", extra_days_left=1, games_left=0, days_played=1,
             games_played=3, total_money=90000, days=[12])


def test_game_across_the_month_change_on_another_node_counts_in_the_new_month():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root, node=1, user="Amy Early")
        make_bbs(root, node=2, user="Cy Late")
        write_players(root, [AMY, BEN])
        write_high_scores(root, HighScores("02/01/24", "ANN OLD", 100000, "OLD CHAMP", 777, [
            Entry("AMY EARLY", "02/29/24", 2, 6, 125000),
            Entry("BEN SMITH", "02/12/24", 1, 3, 90000)]))
        amy, cy = Caller(), Caller()
        procs = []
        try:
            started = time.monotonic()
            procs.append(start_door(root, amy, faketime=LAST_EVENING, node=1))
            answer(amy, "Press a key to continue", "x")
            answer(amy, "Please Choose P, H, I, or Q", "p")
            answer(amy, "Would You Like To Play Another Game?", "y")  # her third of the day
            amy.wait_for("Your Choice >>")

            # Node 2's first caller of March closes February while Amy plays.
            procs.append(start_door(root, cy, faketime="@2024-03-01 00:00:30", node=2))
            answer(cy, "Press a key to continue", "x")
            assert "All Done With Monthly Maintenance!!!" in cy.raw.decode("cp437")
            answer(cy, "Please Choose P, H, I, or Q", "q")
            answer(cy, "Quit Now?", "y")
            answer(cy, "Would You Like To View The Scores?", "n")
            answer(cy, "Would You Like To Leave The Sysop Feedback?", "n")
            cy.wait_for("Thanks for Playing Vek Oil, Cy")
            assert finish(procs[1]) == 0
            after_maintenance = read_players(root)
            scores_after_maintenance = read_high_scores(root)
            assert after_maintenance[1] == Player("AMY", "EARLY", "02/29/24", 2, 3, 0, 0, 0, [])

            time.sleep(max(0.0, started + SECONDS_TO_MIDNIGHT + 1 - time.monotonic()))
            amy.type("q")
            answer(amy, "The Winner of This Game Was Amy", "x")
            answer(amy, "Would You Like To Play Another Game?", "n")
            answer(amy, "Would You Like To View The Scores?", "n")
            answer(amy, "Would You Like To Leave The Sysop Feedback?", "n")
            amy.wait_for("Thanks for Playing Vek Oil, Amy")
            assert finish(procs[0]) == 0
        finally:
            for p in procs:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            for c in (amy, cy):
                c.hang_up()

        # The game began on the 29th and is counted on the 1st, alone in March.
        assert any(line.endswith("Amy Early played game number 1 for day 29")
                   for line in log_lines(root, 1))
        players = read_players(root)
        assert players[1] == Player("AMY", "EARLY", "03/01/24", extra_days_left=1, games_left=4,
                                    days_played=1, games_played=1, total_money=25000, days=[1])
        assert players[:1] + players[2:] == after_maintenance[:1] + after_maintenance[2:]

        scores = read_high_scores(root)
        amy_entry = Entry("AMY EARLY", "03/01/24", 1, 1, 25000)
        assert scores.table[0] == amy_entry
        assert scores.table[1:] == scores_after_maintenance.table[:9]
        assert ((scores.maintenance_date, scores.all_time_name, scores.all_time_score,
                 scores.last_month_name, scores.last_month_score)
                == ("03/01/24", "AMY EARLY", 125000, "AMY EARLY", 125000))
        assert check_bulletins(root, scores)
        for name in ("OIL.ASC", "OIL.ANS"):
            lines = read_lines(os.path.join(root, "bull", name))
            assert "29th" not in "".join(lines[10:20]) and "125,000" not in "".join(lines[10:20])
