"""Authenticated league mail and declared bindings, headless as a nightly
event runs the utility: the proof a sender puts into a keyed link's message,
what the receiver refuses (no proof, a wrong key, a changed archive, another
receiver's message, an old message sent again), same-name archives told
apart, BBS numbers bound by the sysop and squatted by no one, and a key
file that others may read."""

import os
import re

import pytest

import league_fixture as lf
from hostile_site import (HOST, NODE2, NODE3, NEW, OLD, Site, host_site, short,  # noqa: F401
                          standings)
from league_fixture import Entry

KEY = "a1" * 32      # the link's key, at both of its ends
OTHER = "b2" * 32    # a key that is not the link's
SERIAL = 20260712013000  # the night's clock as the sender's serial
HOLDS_NOT = ("its proof does not hold for NODE2.VO (the key of VOIBBS.KEY is not the sender's, "
             "or the message or archive was changed)")


def signed(site, number, orig, name, data, key=KEY, serial=SERIAL, dest=None, over=None):
    """A league message from `orig` with its proof, its archive `data` in the
    inbound directory; the proof made with `key` for `dest` over `over`."""
    proof = lf.proof_line(key, orig, dest or site.own, serial, name,
                          data if over is None else over)
    site.mail(number, orig, name, raw=data, proof=proof)


def carried_proof(path):
    with open(path, "rb") as f:
        text = f.read()
    found = re.search(rb"\x01VOAUTH: (\d+) ([A-Za-z0-9_-]{43})\n\r", text)
    assert found, text
    return int(found.group(1)), found.group(2).decode()


# ---- A node and its keyed hub ----

NODE_CASES = {
    "signed": ({}, None),
    "unsigned": ({"unsigned": True},
                 "it carries no proof of its sender, and the link to 1:100/1 has a key in "
                 "VOIBBS.KEY"),
    "wrong-key": ({"key": OTHER}, HOLDS_NOT),
    "changed-archive": ({"over": lf.zip_bytes({"VOIBBS.DAT": OLD})},
                        HOLDS_NOT),
    "another-receiver": ({"dest": NODE3}, HOLDS_NOT),
    "sent-again": ({"seen": SERIAL},
                   "its serial %d is not above the last one taken from 1:100/1 (%d): an old "
                   "message sent again" % (SERIAL, SERIAL)),
}


@pytest.mark.parametrize("case", NODE_CASES)
def test_a_node_takes_only_its_hubs_proven_mail(short, case):
    how, refusal = NODE_CASES[case]
    site = Site(short, NODE2)
    lf.write_keys(site.bbs, {HOST: KEY})
    site.write("VOIBBS.DAT", OLD)
    if "seen" in how:
        site.write("LINKSEQ.TXT", b"taken 1:100/1 %d\r\n" % how["seen"])
    data = lf.zip_bytes({"VOIBBS.DAT": NEW})
    if how.get("unsigned"):
        site.mail(2, HOST, "NODE2.VO", raw=data)
    else:
        signed(site, 2, HOST, "NODE2.VO", data, key=how.get("key", KEY), dest=how.get("dest"),
               over=how.get("over"))
    assert site.run("INCOMING") == 0
    log = site.log()
    assert KEY not in log and KEY.upper() not in log
    if refusal is None:
        assert site.read("VOIBBS.DAT") == NEW
        assert site.read("LINKSEQ.TXT") == b"taken 1:100/1 %d\r\n" % SERIAL
        assert site.messages() == ["KEEP.ME"]
        return
    # Refused: the standings stay, the message and its archive are set aside.
    assert site.read("VOIBBS.DAT") == OLD
    message = os.path.join(site.netmail, "2.msg")
    assert ("League message %s from 1:100/1 is refused: %s: set aside as %s" %
            (message, refusal, os.path.join(site.netmail, "2.BAD"))) in log, log
    assert site.messages() == ["2.BAD", "KEEP.ME"]
    assert sorted(os.listdir(site.inbound)) == ["KEEP.ME", "NODE2.BAD"]
    assert ("Attachment %s of a refused league message: set aside as %s" %
            (os.path.join(site.inbound, "NODE2.VO"), os.path.join(site.inbound, "NODE2.BAD"))) in log
    assert "Incoming: no league mail taken; VOIBBS.DAT kept" in log


@pytest.mark.parametrize("serials", ["unreadable", "unwritable"])
def test_a_serials_file_that_cannot_be_kept_takes_nothing(short, serials):
    # A link to itself cannot be read; a directory reads as none yet but
    # cannot be replaced.
    site = Site(short, NODE2)
    lf.write_keys(site.bbs, {HOST: KEY})
    site.write("VOIBBS.DAT", OLD)
    if serials == "unreadable":
        os.symlink("LINKSEQ.TXT", site.path("LINKSEQ.TXT"))
    else:
        os.mkdir(site.path("LINKSEQ.TXT"))
    signed(site, 2, HOST, "NODE2.VO", lf.zip_bytes({"VOIBBS.DAT": NEW}))
    assert site.run("INCOMING") == (2 if serials == "unreadable" else 0)
    # Nothing taken, nothing unpacked: the message and its archive wait.
    assert site.read("VOIBBS.DAT") == OLD
    assert os.listdir(site.path("INZIP")) == []
    assert site.messages() == ["2.msg", "KEEP.ME"]
    assert sorted(os.listdir(site.inbound)) == ["KEEP.ME", "NODE2.VO"]


def test_a_node_signs_what_it_sends_and_renews_a_waiting_messages_proof(short):
    site = Site(short, NODE2)
    lf.write_keys(site.bbs, {HOST: KEY})
    assert site.run("DAILY") == 0
    [message] = [m for m in site.messages() if m.endswith(".msg")]
    path = site.path("OUTZIP", "11002.VO")

    def holds(serial, proof):
        with open(path, "rb") as f:
            line = lf.proof_line(KEY, NODE2, HOST, serial, "11002.VO", f.read())
        return line == "\x01VOAUTH: %d %s\n\r" % (serial, proof)

    serial, proof = carried_proof(os.path.join(site.netmail, message))
    assert serial == SERIAL and holds(serial, proof)
    # The message has not gone when DAILY runs again: OUTFILES is packed
    # anew, and the one message carries a new serial and the new archive's proof.
    # Written in place of a link planted at its name, the link's target kept.
    victim = site.path("victim")
    os.rename(os.path.join(site.netmail, message), victim)
    os.symlink(victim, os.path.join(site.netmail, message))
    with open(victim, "rb") as f:
        kept = f.read()
    assert site.run("DAILY") == 0
    assert [m for m in site.messages() if m.endswith(".msg")] == [message]
    assert not os.path.islink(os.path.join(site.netmail, message))
    with open(victim, "rb") as f:
        assert f.read() == kept
    serial, proof = carried_proof(os.path.join(site.netmail, message))
    assert serial == SERIAL + 1 and holds(serial, proof)
    assert site.read("LINKSEQ.TXT") == b"sent 1:100/1 %d\r\n" % (SERIAL + 1)
    assert KEY not in site.log()


@pytest.mark.parametrize("mode", [0o644, 0o660, 0o604])
def test_a_key_file_others_may_read_stops_the_jobs(short, mode):
    site = host_site(short)
    lf.write_keys(site.bbs, {NODE2: KEY, NODE3: OTHER}, mode=mode)
    assert site.run("DAILYHOST") == 2
    log = site.log()
    assert ("VOIBBS.KEY holds the league's link keys but its group or others may use it (mode "
            "%03o): chmod 600 VOIBBS.KEY!!!" % mode) in log, log
    assert "Aborting Program....." in log
    assert KEY not in log and OTHER not in log
    assert os.listdir(site.path("OUTZIP")) == []


# ---- The host: same-name archives, bindings ----

@pytest.mark.parametrize("keyed", [True, False], ids=["by-proof", "by-binding"])
def test_two_downlinks_archives_of_one_name_are_told_apart(short, keyed):
    """1:100/21 and 1:100/2.1 both name their archive 110021.VO; the mailer
    keeps the second file as 110021.VO.1, and both are taken the same night."""
    d21, d2p1 = "1:100/21", "1:100/2.1"
    site = host_site(short, route=("%s;N21;C\r\n%s;N2P1;H\r\n" % (d21, d2p1)).encode())
    site.write("DAILYSRC.TXT", ("2 %s\r\n3 %s\r\n" % (d21, d2p1)).encode())
    first = lf.zip_bytes({"OIL-2.DAT": lf.daily_file([Entry(2, "TWENTYONE", "07/11/26", 1, 1, 2100)])})
    second = lf.zip_bytes({"OIL-3.DAT": lf.daily_file([Entry(3, "POINT", "07/11/26", 1, 1, 2010)])})
    if keyed:
        lf.write_keys(site.bbs, {d21: KEY, d2p1: OTHER})
    # The point's message comes first, its file second (as 110021.VO.1).
    for number, sender, data, key in ((2, d2p1, second, OTHER), (3, d21, first, KEY)):
        if keyed:
            signed(site, number, sender, "110021.VO", data, key=key)
        else:
            site.mail(number, sender, "110021.VO", raw=data)
        if number == 2:
            os.rename(os.path.join(site.inbound, "110021.VO"),
                      os.path.join(site.inbound, "110021.VO.1"))
    assert site.run("DAILYHOST") == 0
    assert standings(site) == [(1, "HOSTY", 4000), (2, "TWENTYONE", 2100), (3, "POINT", 2010)]
    log = site.log()
    assert ("League message %s from 1:100/2.1: its archive 110021.VO came in as 110021.VO.1 "
            "(another file of that name came first): taken from there" %
            os.path.join(site.netmail, "2.msg")) in log, log
    assert ("holds an archive of that name from 1:100/2.1: taken as %s" %
            site.path("INZIP", "110021~1.VO")) in log
    assert sorted(os.listdir(site.inbound)) == ["KEEP.ME"]


@pytest.mark.parametrize("declared", [True, False], ids=["declared", "first-delivery"])
def test_a_bbs_number_is_not_squatted(short, declared):
    """Node 3 sends BBS 2's daily file before node 2 ever sent, and then its own."""
    site = host_site(short)
    if declared:
        site.write("DAILYSRC.TXT", b"2 1:100/2\r\n3 1:100/3\r\n")
    fake = lf.daily_file([Entry(2, "FAKE BOB", "07/11/26", 1, 1, 77777777)])
    own = lf.daily_file([Entry(3, "CY", "07/11/26", 1, 1, 3000)])
    site.mail(2, NODE3, "A.VO", files={"OIL-2.DAT": fake})
    site.mail(3, NODE3, "B.VO", files={"OIL-3.DAT": own})
    assert site.run("DAILYHOST") == 0
    log = site.log()
    inzip = site.path("INZIP") + "/"
    if declared:
        # The declaration holds: the squatter's file is refused, its own taken.
        assert standings(site) == [(1, "HOSTY", 4000), (3, "CY", 3000)]
        assert site.read("DAILYSRC.TXT") == b"2 1:100/2\r\n3 1:100/3\r\n"
        assert ("Archive A.VO from 1:100/3 is refused: OIL-2.DAT comes from 1:100/2 by "
                "DAILYSRC.TXT: set aside as %sA.BAD" % inzip) in log
    else:
        # Undeclared, the first delivery binds BBS 2, and never a second number.
        assert standings(site) == [(2, "FAKE BOB", 77777777), (1, "HOSTY", 4000)]
        assert site.read("DAILYSRC.TXT") == b"2 1:100/3\r\n"
        assert ("Archive B.VO from 1:100/3 is refused: OIL-3.DAT: 1:100/3 is bound to BBS 2 in "
                "DAILYSRC.TXT, and one address sends for one BBS only: set aside as %sB.BAD" %
                inzip) in log
