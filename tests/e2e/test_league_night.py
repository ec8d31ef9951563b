"""A league's nights across three BBSs with real mail between them.

The host H (1:100/1, league BBS 1) and the nodes N (1:100/2, BBS 2) and M
(1:100/3, BBS 3): each a door directory with VEKOIL.CFG, VOIBBS.CFG, the same
MASTIBBS.DAT and the door's HISCORE.DAT; the host has ROUTE.CFG. Before the
first night a caller on H and one on N each play a whole game through the door,
so those two HISCORE.DAT are the door's own writing. crashmail and binkd carry
the league mail on 127.0.0.1. A night: DAILY on both nodes, the mail to the
host, DAILY and DAILYHOST there, the mail back, INCOMING on both nodes. The
league utility and the door run under faketime on the night's date.
"""

import os
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

import pytest

import league_fixture as lf
from door_session import ordinal, proper, start_game
from fido_chain import Bbs, stop, wait_for
from field_player import FieldPlayer, leave_door
from league_door import bbs_row, entry_row, league_screen, make_league_bbs
from records_fixture import (Entry, HighScores, Player, read_high_scores, write_high_scores,
                             write_players)
from vekterm import binary, faketime_env, write_crlf

TIMEOUT = 60
BUILD = os.environ.get("VEK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

# The league list every BBS holds: (name, sysop, city, phone) of BBS 1, 2, 3.
LEAGUE = [("Vek Central", "Ann Host", "Springfield", "555-0101"),
          ("Oil Patch BBS", "Bob Node", "Shelbyville", "555-0202"),
          ("Derrick Den", "Cy Driller", "Ogdenville", "555-0303")]

JULY_12 = "@2026-07-12 01:30:00"
JULY_13 = "@2026-07-13 01:30:00"
AUGUST_2 = "@2026-08-02 01:30:00"
EVENING_11 = "@2026-07-11 21:00:00"  # the callers' games before the first night
# The caller who plays there, back for a fourth day in July: a game may lose
# money, and a total below nothing would leave her out of the door's table.
RETURNING_JANE = Player("JANE", "CALLER", "07/10/26", games_left=0, days_played=3,
                        games_played=8, total_money=50000, days=[8, 9, 10])

# The month's tables of the three doors (HISCORE.DAT slots, best first).
TABLES = {
    "H": [Entry("ALICE ADAMS", "07/11/26", 4, 9, 61000), Entry("HAL HOST", "07/02/26", 1, 2, 27000)],
    "N": [Entry("NED NODE", "07/10/26", 3, 7, 75000), Entry("OLGA OIL", "07/09/26", 2, 3, 30000)],
    "M": [Entry("MAX MINER", "07/12/26", 2, 4, 48000)],
}


class LeagueBbs(Bbs):
    """A BBS of the league: its door directory with the league utility's files."""

    def __init__(self, root, name, address, number, route=""):
        super().__init__(root, name, address, "1:100/1", route=route)
        self.number = number
        bbs_name = LEAGUE[number - 1][0]
        make_league_bbs(self.bbs)
        cfg = os.path.join(self.bbs, "VEKOIL.CFG")
        with open(cfg, "rb") as f:
            lines = f.read().decode("cp437").split("\r\n")[:15]
        lines[2] = bbs_name
        write_crlf(cfg, lines)
        write_crlf(os.path.join(self.bbs, "VOIBBS.CFG"), [
            address, "1:100/1", "Vek Oil", self.netmail, self.inbound,
            "INFILES", "OUTFILES", "OUTZIP", "INZIP", bbs_name.upper(), "C"])
        lf.write(os.path.join(self.bbs, "MASTIBBS.DAT"), lf.bbs_list(LEAGUE))
        write_high_scores(self.bbs, HighScores("07/01/26", table=TABLES[name]))

    def configure(self, *peers):
        """crashmail and binkd for every peer: the chain's own set-up for the
        first, the same lines for the others."""
        super().configure(peers[0])
        with open(self.path("crashmail.prefs"), "a") as f:
            for peer in peers[1:]:
                f.write(f'FILEATTACH "{peer.address}"\n'
                        f'NODE {peer.address} "" "leaguepw"\n'
                        f'ROUTE "{peer.address}" "{peer.address}" {self.address}\n')
        with open(self.path("binkd.cfg"), "a") as f:
            for peer in peers[1:]:
                f.write(f"node {peer.address}@fidonet -nr 127.0.0.1:{peer.port} leaguepw\n")

    def voibbs(self, command, when):
        """The league utility headless, as a nightly batch starts it, its clock
        (and its packers') starting at `when`."""
        env = faketime_env(when, dict(os.environ, PATH=BUILD + ":" + os.environ.get("PATH", "")))
        run = subprocess.run([binary("VOIBBS"), command], cwd=self.bbs, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        assert run.returncode == 0, (command, run.returncode, self.log_text()[-2000:])

    def log_text(self):
        try:
            with open(os.path.join(self.bbs, "VOIBBS.LOG"), "rb") as f:
                return f.read().decode("cp437")
        except OSError:
            return ""

    def scores(self):
        return lf.read_score_file(os.path.join(self.bbs, "VOIBBS.DAT"))


@pytest.fixture
def league():
    root = tempfile.mkdtemp(prefix="vn")  # short: a subject holds the whole archive path
    host = LeagueBbs(root, "H", "1:100/1", 1, route="; the downlinks\r\n1:100/2;NODE2;C\r\n"
                                                   "1:100/3;NODE3;C\r\n")
    nodes = [LeagueBbs(root, "N", "1:100/2", 2), LeagueBbs(root, "M", "1:100/3", 3)]
    host.configure(*nodes)
    for node in nodes:
        node.configure(host)
    yield host, nodes
    shutil.rmtree(root, ignore_errors=True)


def carry(sender, arrivals):
    """The sender's league mail: exported, carried by its mailer's call (crash)
    and tossed where it arrived. `arrivals` pairs each receiver with the
    archive it must have taken in before its mailer stops."""
    sender.crashmail("SCAN")
    receivers = [receiver for receiver, _ in arrivals]
    servers = [receiver.serve() for receiver in receivers]
    try:
        sender.call()
        for receiver, archive in arrivals:
            assert wait_for(os.path.join(receiver.inbound, archive)), receiver.log()
    finally:
        for server in servers:
            stop(server)
    for receiver in receivers:
        receiver.crashmail("TOSS")


def night(host, nodes, when):
    for node in nodes:
        node.voibbs("DAILY", when)
        assert os.listdir(os.path.join(node.bbs, "OUTFILES")) == []
    # One node after the other: two tossers packing in the same second name
    # their packets alike.
    for node in nodes:
        carry(node, [(host, "1100%d.VO" % node.number)])
    host.voibbs("DAILY", when)
    host.voibbs("DAILYHOST", when)
    carry(host, [(node, "NODE%d.VO" % node.number) for node in nodes])
    for node in nodes:
        node.voibbs("INCOMING", when)


def play_a_game(bbs):
    """A caller plays one whole game through the BBS's door, on the evening
    before the first night."""
    write_players(bbs.bbs, [RETURNING_JANE])
    caller, proc = start_game(bbs.bbs, faketime=EVENING_11)
    try:
        FieldPlayer(caller).play()
        leave_door(caller, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        caller.hang_up()


def month_tables(everyone):
    """(name, BBS number) -> entry of every used entry of the doors' HISCORE.DAT."""
    return {(e.name, bbs.number): e for bbs in everyone
            for e in read_high_scores(bbs.bbs).table if e.name != "ZZZ"}


def assert_ranked(ranked, entries):
    """`ranked` holds every entry of `entries` once, best score first (the
    order of equal scores is the host's to choose)."""
    expected = [(name, number, e.total_money) for (name, number), e in entries.items()]
    assert sorted(ranked) == sorted(expected)
    assert [s for _, _, s in ranked] == sorted((s for _, _, s in ranked), reverse=True)


def standings(bbs):
    """Name, BBS number and score of the used entries, in the file's order."""
    return [(e.name, e.number, e.score) for e in bbs.scores().entries if e.name]


def test_three_bbss_share_one_league_over_three_nights(league):
    host, nodes = league
    everyone = [host] + nodes

    # ---- The evening before: a caller on the host and one on N play a game ----
    with ThreadPoolExecutor(2) as pool:
        list(pool.map(play_a_game, [host, nodes[0]]))
    entries = month_tables(everyone)
    for bbs in (host, nodes[0]):
        jane = entries.get(("JANE CALLER", bbs.number))
        assert jane and jane.games_played == 9, read_high_scores(bbs.bbs)
    assert len(entries) == 7
    hiscores = {bbs.name: read_high_scores(bbs.bbs) for bbs in everyone}

    # ---- Night 1: the standings come together ----
    night(host, nodes, JULY_12)
    expected = standings(host)
    assert_ranked(expected, entries)
    for bbs in everyone:
        scores = bbs.scores()
        assert standings(bbs) == expected, bbs.name
        assert scores.sum_holds()
        assert scores.date == "07/12/26"
        # On the 12th no high scorers travel: the new league's stay.
        assert scores.all_time == ("NO ONE", 0) and scores.last_month == ("NO ONE", 0)
    with open(os.path.join(host.bbs, "VOIBBS.DAT"), "rb") as f:
        published = f.read()
    for node in nodes:
        with open(os.path.join(node.bbs, "VOIBBS.DAT"), "rb") as f:
            assert f.read() == published
        assert "Sending Netmail message to hub" in node.log_text()
        assert ("Sending 1100%d.VO to 1:100/1 with Crash Status" % node.number) in node.log_text()
        # Each job's line in the log says what it did.
        players = len({name for name, number in entries if number == node.number})
        assert ("Daily score file %s written with %d player%s, sent to the hub 1:100/1 as %s"
                % (os.path.join(node.bbs, "OUTFILES", "OIL-%d.DAT" % node.number), players,
                   "" if players == 1 else "s",
                   os.path.join(node.bbs, "OUTZIP", "1100%d.VO" % node.number))
                in node.log_text())
        assert ("Incoming: 1 league archive taken (NODE%d.VO); VOIBBS.DAT replaced" % node.number
                in node.log_text())
    assert ("Host daily: VOIBBS.DAT written with 7 players from 3 daily score files; 2 league "
            "archives taken (11002.VO, 11003.VO); sent to 2 downlinks: 1:100/2 (NODE2.VO), "
            "1:100/3 (NODE3.VO)" in host.log_text())
    # The mail has all been taken: nothing waits in any netmail or inbound directory.
    for bbs in everyone:
        assert [m for m in os.listdir(bbs.netmail) if m != "1.msg"] == [], bbs.name
        assert os.listdir(bbs.inbound) == [], bbs.name
    assert sorted(os.listdir(os.path.join(host.bbs, "INFILES"))) == ["OIL-1.DAT", "OIL-2.DAT",
                                                                   "OIL-3.DAT"]

    # Every door shows the same standings, each player with the BBS he plays on.
    # The first five of the seven players fill the first page: the door asks
    # before going on. The three doors run at once, as callers on three BBSs would.
    with ThreadPoolExecutor(len(everyone)) as pool:
        screens = pool.map(lambda bbs: league_screen(bbs, JULY_12, pages=2), everyone)
        rows = dict(zip([bbs.name for bbs in everyone], screens))
    # A game ends once the caller's money is below nothing, so the two
    # callers' totals stay far above the fifth entry of the tables.
    assert {("JANE CALLER", 1), ("JANE CALLER", 2)} <= {(n, b) for n, b, _ in expected[:5]}
    shown = []
    for position, (name, number, score) in enumerate(expected[:5], 1):
        e = entries[(name, number)]
        day = int(e.last_date[3:5])
        shown += [entry_row(position, proper(name), e.days_played, e.games_played,
                            str(day) + ordinal(day), score), bbs_row(*LEAGUE[number - 1])]
    for name, screen in rows.items():
        assert screen[11:21] == shown, name
        assert "Last updated on 07/12/26 AT 01:3" in screen[1]
        assert "All Time InterBBS Hi Scorer: NO ONE with $0" in screen[3]
    assert rows["H"] == rows["N"] == rows["M"]

    # ---- Night 2: no new games, nothing changes ----
    night(host, nodes, JULY_13)
    for bbs in everyone:
        assert standings(bbs) == expected, bbs.name
        assert bbs.scores().sum_holds()
        assert bbs.scores().date == "07/13/26"
        assert "monthly maintenance" not in bbs.log_text()

    # ---- Night 3, 2 August: the doors have not played since July ----
    night(host, nodes, AUGUST_2)
    for node in nodes:
        assert "Performing NODE monthly maintenance" in node.log_text()
    assert "Performing NODE monthly maintenance" in host.log_text()
    assert "Performing HOST monthly maintenance" in host.log_text()
    for bbs in everyone:
        scores = bbs.scores()
        assert standings(bbs) == [], bbs.name
        assert scores.sum_holds()
        # July's leader closes the league's month, and is its best so far.
        assert scores.last_month == (expected[0][0], expected[0][2])
        assert scores.all_time == (expected[0][0], expected[0][2])
        # The league utility reads HISCORE.DAT and never writes it.
        assert read_high_scores(bbs.bbs) == hiscores[bbs.name]
    # Last month's files are gone; only the new month's, without entries, are there.
    assert sorted(os.listdir(os.path.join(host.bbs, "INFILES"))) == ["OIL-1.DAT", "OIL-2.DAT",
                                                                   "OIL-3.DAT"]
