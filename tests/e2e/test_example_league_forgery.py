"""The example league against a hostile node over real binkd and crashmail:
node 3 sends a message that says in its IBBS, INTL and header lines that it
comes from 1:100/2 (with BBS 2's daily file, "FAKE BOB 77,777,777"), and in
a message of its own, proven with its own key, BBS 2's daily file again,
before node 2 ever sent. The host refuses both, sets them aside and logs
them; the standings are the league's real ones, and the host's check names
what was set aside."""

import os
import subprocess

import league_fixture as lf
from league_fixture import Entry as LeagueEntry
from records_fixture import HighScores, write_high_scores
from door_session import write_door_sys
from example_league import (BBSS, JULY_12, TABLES, TIMEOUT, example, installed,  # noqa: F401
                            night, standings)
import example_league as el

FAKE = lf.daily_file([LeagueEntry(2, "FAKE BOB", "07/11/26", 9, 9, 77777777)])


def link_key(league, bbs, address):
    with open(os.path.join(league, bbs, "VOIBBS.KEY")) as f:
        return dict(line.split() for line in f if line.strip())[address]


def plant(league, number, orig, name, files, proof=""):
    """A message node 3's sysop stores in node 3's netmail directory for the
    hub, naming `orig` as its sender, with its archive beside the BBS."""
    node3 = os.path.join(league, "node3")
    path = os.path.join(node3, name)
    lf.write(path, lf.zip_bytes(files))
    data = open(path, "rb").read()
    if proof:
        proof = proof(data)
    lf.write(os.path.join(node3, "fido", "netmail", "%d.msg" % number),
             lf.league_message("1:100/1", orig, path, proof=proof))


def test_a_forged_origin_and_a_squatted_number_are_refused_over_the_mailers(example):
    league, _ = example
    for name in BBSS:
        bbs = os.path.join(league, name)
        write_high_scores(bbs, HighScores("07/01/26", table=TABLES[name]))
        write_door_sys(os.path.join(bbs, "drop"))
    # Forged: every origin of the message says 1:100/2; it carries no proof.
    plant(league, 2, "1:100/2", "F.VO", {"OIL-2.DAT": FAKE})
    # Squatted: node 3's own message, proven with its own key (a serial below
    # its DAILY's), brings BBS 2's daily file.
    key3 = link_key(league, "node3", "1:100/1")
    plant(league, 3, "1:100/3", "S.VO", {"OIL-2.DAT": FAKE},
          proof=lambda data: lf.proof_line(key3, "1:100/3", "1:100/1", 20260712000000, "S.VO",
                                           data))
    host = os.path.join(league, "host")
    with open(os.path.join(host, "DAILYSRC.TXT"), "rb") as f:
        declared = f.read()

    night(league, JULY_12)

    # The standings are the league's own: nothing of FAKE BOB.
    entries = sorted(((e.name, BBSS[name], e.total_money) for name, table in TABLES.items()
                      for e in table), key=lambda t: -t[2])
    for name in BBSS:
        assert standings(league, name) == entries, name
    with open(os.path.join(host, "DAILYSRC.TXT"), "rb") as f:
        assert f.read() == declared
    with open(os.path.join(host, "VOIBBS.LOG"), encoding="cp437") as f:
        log = f.read()
    netmail = os.path.join(host, "fido", "netmail")
    inbound = os.path.join(host, "fido", "inbound")
    bad = [m for m in os.listdir(netmail) if m.upper().endswith(".BAD")]
    assert len(bad) == 1, os.listdir(netmail)
    assert ("from 1:100/2 is refused: it carries no proof of its sender, and the link to 1:100/2 "
            "has a key in VOIBBS.KEY: set aside as %s" % os.path.join(netmail, bad[0])) in log, log
    assert ("Attachment %s of a refused league message: set aside as %s" %
            (os.path.join(inbound, "F.VO"), os.path.join(inbound, "F.BAD"))) in log, log
    assert ("Archive S.VO from 1:100/3 is refused: OIL-2.DAT comes from 1:100/2 by DAILYSRC.TXT: "
            "set aside as %s" % os.path.join(host, "INZIP", "S.BAD")) in log, log
    # Node 2's and node 3's own mail was taken as ever.
    assert "Host daily: VOIBBS.DAT written with 3 players from 3 daily score files" in log

    # The host's check names each thing set aside.
    check = subprocess.run([os.path.join(el.SCRIPTS, "VOIBBS"), "check"], cwd=host,
                           env=dict(os.environ, PATH=el.SCRIPTS + ":/usr/bin:/bin"),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=TIMEOUT)
    # WARN lines: the sysop looks at them, the next night runs all the same.
    assert check.returncode == 0, check.stdout
    warned = [line for line in check.stdout.splitlines() if not line.startswith("OK    ")]
    assert all(line.startswith("WARN  ") for line in warned), check.stdout
    warned = [line[6:] for line in warned]
    assert warned == [
        "League message %s from 1:100/2 (as it says) was set aside by a night: refused, or its "
        "attachment never came (VOIBBS.LOG says which); delete it once read" %
        os.path.join(netmail, bad[0]),
        "%s was set aside by a night as the attachment of a refused league message (VOIBBS.LOG "
        "names the message); delete it once read" % os.path.join(inbound, "F.BAD"),
        "%s is an archive a night refused (VOIBBS.LOG names its sender and why); delete it once "
        "read" % os.path.join(host, "INZIP", "S.BAD"),
    ], check.stdout
