"""The league utility against hostile peers, damaged files and careless
settings: real VOIBBS, PKZIP and PKUNZIP over Info-ZIP, headless as a nightly
event runs it. Every BBS lies inside a nested scratch tree (scratch/outer/
... ), and after each run the whole tree is compared with what it held
before, so a fault that reaches outside the BBS stays in the scratch tree and
is seen."""

import calendar
import os
import struct
import zipfile

import pytest

import league_fixture as lf
from hostile_site import (HOST, LEAGUE, NEW, NODE2, NODE3, OLD, Site, host_site, scores,  # noqa: F401
                          short, standings)
from league_fixture import Entry


def changed(before, after):
    return sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))


# ---- Working directories that hold data: refused at start-up, nothing touched ----

@pytest.mark.parametrize("line,value,reason", [
    (7, ".", "is the program directory or one above it"),
    (7, "..", "is the program directory or one above it"),
    (7, "/", "is the root directory"),
    (7, "../..", "is the program directory or one above it"),
    (6, ".", "is the program directory or one above it"),
    (8, "LINK", "is the program directory or one above it"),    # a link to ".."
    (9, "../netmail", "is the netmail directory or one above it"),
    (8, "..", "is the program directory or one above it"),
    (6, "INZIP", "is or holds the directory of line 9"),
    (7, "INFILES/SUB", None),                                  # held by line 6: line 6's error
], ids=["outfiles-dot", "outfiles-parent", "outfiles-root", "outfiles-grandparent", "infiles-dot",
        "link-to-parent", "inzip-netmail", "outzip-parent", "infiles-is-inzip", "outfiles-in-infiles"])
def test_working_directories_that_hold_data_are_refused(short, line, value, reason):
    site = Site(short, NODE2, lines={line: value})
    os.symlink("..", site.path("LINK"))
    os.makedirs(site.path("INFILES", "SUB"))
    before = site.snapshot()
    assert site.run("DAILY") == 2
    if reason is None:
        line, value, reason = 6, "INFILES", "is or holds the directory of line 7"
    assert "VOIBBS.CFG line %d (%s) %s!!!" % (line, value, reason) in site.log(), site.log()
    assert "Aborting Program....." in site.log()
    assert site.snapshot() == before


# ---- What a peer may install on a node ----

def bomb(path, size):
    """A zip of one VOIBBS.DAT of `size` zero bytes, deflated."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        with z.open("VOIBBS.DAT", "w") as f:
            chunk = bytes(1 << 20)
            for _ in range(size >> 20):
                f.write(chunk)


@pytest.mark.parametrize("received,kept,logged", [
    (b"", "INFILES/VOIBBS.BAD", "is 0 bytes, not a whole league score file of 4989"),
    (b"x" * 100, "INFILES/VOIBBS.BAD", "is 100 bytes, not a whole league score file of 4989"),
    (scores([Entry(3, "CHEAT", "07/11/26", 1, 1, 10 ** 9)], sum_delta=1), "INFILES/VOIBBS.BAD",
     "fails its integrity sum"),
    (os.urandom(10 * 1024 * 1024), "INZIP/NODE2.BAD", "is refused: its entry VOIBBS.DAT is larger than 1048576 bytes"),
    ("bomb", "INZIP/NODE2.BAD", "is refused: its entry VOIBBS.DAT is larger than 1048576 bytes"),
], ids=["empty", "100-bytes", "wrong-sum", "10-MB", "1-GiB-bomb"])
def test_a_node_installs_only_a_whole_league_score_file(short, received, kept, logged):
    site = Site(short, NODE2)
    site.write("VOIBBS.DAT", OLD)
    if received == "bomb":
        site.mail(2, HOST, "NODE2.VO")
        bomb(os.path.join(site.inbound, "NODE2.VO"), 1 << 30)
    else:
        site.mail(2, HOST, "NODE2.VO", files={"VOIBBS.DAT": received})
    assert site.run("INCOMING") == 0
    assert site.read("VOIBBS.DAT") == OLD
    assert os.path.exists(site.path(kept))
    if kept.startswith("INFILES"):
        assert site.read(kept) == received
    assert logged in site.log(), site.log()
    assert not os.path.exists(site.path("INFILES", "VOIBBS.DAT"))
    assert site.messages() == ["KEEP.ME"]


def test_a_whole_league_score_file_replaces_the_old_one(short):
    site = Site(short, NODE2)
    site.write("VOIBBS.DAT", OLD)
    site.mail(2, HOST, "NODE2.VO", files={"VOIBBS.DAT": NEW})
    assert site.run("INCOMING") == 0
    assert site.read("VOIBBS.DAT") == NEW
    assert sorted(os.listdir(site.path("INZIP"))) == []


# ---- Senders, missing attachments and damaged archives on a node ----

def test_a_forged_sender_is_left_alone(short):
    site = Site(short, NODE2)
    site.write("VOIBBS.DAT", OLD)
    site.mail(2, HOST, "NODE2.VO", files={"VOIBBS.DAT": NEW}, intl="2:100/1", header_orig="2:100/1")
    site.mail(3, HOST, "NODE3.VO", files={"VOIBBS.DAT": NEW}, header_orig="3:999/9")
    assert site.run("INCOMING") == 0
    assert site.read("VOIBBS.DAT") == OLD
    assert site.messages() == ["2.msg", "3.msg", "KEEP.ME"]
    netmail = site.netmail + "/"
    assert ("League message %s2.msg from 1:100/1: its header comes from 100/1" % netmail) not in site.log()
    assert ("League message %s2.msg from 1:100/1: its INTL line comes from 2:100/1, not from "
            "1:100/1: left alone" % netmail) in site.log()
    assert ("League message %s3.msg from 1:100/1: its header comes from 999/9, not from "
            "1:100/1: left alone" % netmail) in site.log()


def test_a_missing_attachment_waits_and_the_scan_goes_on(short):
    site = Site(short, NODE2)
    site.write("VOIBBS.DAT", OLD)
    # A duplicate the host sent first, then the real one; and one lost a week ago.
    site.mail(2, HOST, "OTHER.VO")
    site.mail(3, HOST, "NODE2.VO", files={"VOIBBS.DAT": NEW})
    site.mail(4, HOST, "LOST.VO")
    week_ago = calendar.timegm((2026, 7, 4, 1, 30, 0))  # eight days before the night (UTC)
    os.utime(os.path.join(site.netmail, "4.msg"), (week_ago, week_ago))
    assert site.run("INCOMING") == 0
    assert site.read("VOIBBS.DAT") == NEW
    assert site.messages() == ["2.msg", "4.BAD", "KEEP.ME"]
    log = site.log()
    assert "%s/OTHER.VO doesn't exist!!!" % site.inbound in log
    assert "You will need to move the file manually" in log
    assert ("League message %s/4.msg waited 7 days for %s/LOST.VO: set aside as %s/4.BAD"
            % (site.netmail, site.inbound, site.netmail)) in log


# ---- The host: what a node may claim, bad archives, damaged league files ----





def sent(site):
    """The downlinks' archives' VOIBBS.DAT, as packed."""
    out = {}
    for name in sorted(os.listdir(site.path("OUTZIP"))):
        with zipfile.ZipFile(site.path("OUTZIP", name)) as z:
            out[name] = z.read("VOIBBS.DAT")
    return out


def test_a_node_delivers_its_own_daily_file_only(short):
    site = host_site(short)
    site.write("DAILYSRC.TXT", b"3 1:100/3\r\n")
    oil1 = site.read("INFILES/OIL-1.DAT")
    mixed = lf.daily_file([Entry(2, "NED", "07/11/26", 1, 1, 3000), Entry(3, "THREE", "", 1, 1, 9999),
                           Entry(-7, "MINUS", "", 1, 1, 9998), Entry(32767, "BIG", "", 1, 1, 9997),
                           Entry(0, "ZERO", "", 1, 1, 9996)])
    site.mail(2, NODE2, "1000102.VO", files={"OIL-1.DAT": b"x" * 569, "OIL-3.DAT": b"y" * 569})
    site.mail(3, NODE2, "HOSTFILE.VO", files={"OIL-1.DAT": lf.daily_file([Entry(1, "FAKE", "", 1, 1, 1)])})
    site.mail(4, NODE2, "NODE3.VO", files={"OIL-3.DAT": lf.daily_file([Entry(3, "FAKE", "", 1, 1, 1)])})
    site.mail(5, NODE2, "1000102X.VO", files={"OIL-2.DAT": mixed, "README.TXT": b"hi"})
    # An attachment under the name of an archive's sender note would name
    # another sender for that archive; one under a set-aside name would
    # replace what an earlier night kept for the sysop.
    site.mail(6, NODE2, "NODE3.VO.FROM", raw=NODE3.encode())
    site.write("INZIP/EARLIER.BA1", b"kept")
    site.mail(7, NODE2, "EARLIER.BA1", raw=b"over")
    assert site.run("DAILYHOST") == 0
    assert site.read("INFILES/OIL-1.DAT") == oil1
    assert sorted(os.listdir(site.path("INFILES"))) == ["OIL-1.DAT", "OIL-2.DAT"]
    assert standings(site) == [(1, "HOSTY", 4000), (2, "NED", 3000)]
    assert site.read("DAILYSRC.TXT") == b"3 1:100/3\r\n2 1:100/2\r\n"
    assert sorted(os.listdir(site.path("INZIP"))) == ["1000102.BAD", "EARLIER.BA1", "HOSTFILE.BAD",
                                                     "NODE3.BAD"]
    assert site.read("INZIP/EARLIER.BA1") == b"kept"
    log = site.log()
    inzip = site.path("INZIP") + "/"
    assert ("Archive 1000102.VO from 1:100/2 is refused: it holds 2 daily score files, and a node "
            "sends exactly one: set aside as %s1000102.BAD" % inzip) in log
    assert ("Archive HOSTFILE.VO from 1:100/2 is refused: OIL-1.DAT is this host's own daily score "
            "file: set aside as %sHOSTFILE.BAD" % inzip) in log
    assert ("Archive NODE3.VO from 1:100/2 is refused: OIL-3.DAT comes from 1:100/3 by DAILYSRC.TXT: "
            "set aside as %sNODE3.BAD" % inzip) in log
    assert "OIL-2.DAT: 4 entries not numbered 2 were left out" in log
    assert "OIL-2.DAT from 1:100/2: BBS 2 bound to 1:100/2 in DAILYSRC.TXT" in log
    assert "left out what a node does not send: README.TXT" in log
    for number, name in ((6, "NODE3.VO.FROM"), (7, "EARLIER.BA1")):
        assert "%d.msg" % number in site.messages()
        assert os.path.exists(os.path.join(site.inbound, name))
        assert ("League message %s from 1:100/2 names %s, a name kept for INZIP's own files: "
                "left alone" % (os.path.join(site.netmail, "%d.msg" % number), name)) in log


def test_an_archive_taken_is_not_replaced_by_another_senders(short):
    site = host_site(short)
    site.mail(3, NODE3, "1000103.VO", files={"OIL-3.DAT": lf.daily_file([Entry(3, "CY", "", 1, 1, 2000)])})
    # The same name in INZIP, which holds names in capitals: the second
    # sender's archive is taken beside it under a name of its own.
    site.mail(4, NODE2, "1000103.vo", files={"OIL-2.DAT": lf.daily_file([Entry(2, "BOB", "", 1, 1, 1000)])})
    assert site.run("DAILYHOST") == 0
    assert standings(site) == [(1, "HOSTY", 4000), (3, "CY", 2000), (2, "BOB", 1000)]
    assert "4.msg" not in site.messages()  # taken; the host's own messages to its downlinks are 2 and 3
    assert ("League message %s from 1:100/2: %s holds an archive of that name from 1:100/3: "
            "taken as %s" % (os.path.join(site.netmail, "4.msg"), site.path("INZIP", "1000103.VO"),
                             site.path("INZIP", "1000103~1.VO"))) in site.log()


@pytest.mark.parametrize("archive,code,logged", [
    (b"PK\x03\x04 this is no archive", None, "is refused: it cannot be read as an archive"),
    ("escape", 3, "could not be unpacked"),
    ("bad-crc", 2, "could not be unpacked"),  # unzip's code 2 is no missing PKUNZIP
], ids=["junk", "entry-outside", "bad-crc"])
def test_one_bad_archive_does_not_stop_the_league(short, archive, code, logged):
    site = host_site(short)
    if archive == "escape":
        site.mail(2, NODE2, "1000102.VO", files={"../OIL-2.DAT": lf.daily_file([])})
    elif archive == "bad-crc":
        site.mail(2, NODE2, "1000102.VO", files={"OIL-2.DAT": lf.daily_file([])})
        path = os.path.join(site.inbound, "1000102.VO")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        data[14:18] = b"\x78\x56\x34\x12"  # the local header's CRC: unzip fails on it
        with open(path, "wb") as f:
            f.write(data)
    else:
        site.mail(2, NODE2, "1000102.VO", raw=archive)
    site.mail(3, NODE3, "1000103.VO", files={"OIL-3.DAT": lf.daily_file([Entry(3, "CY", "", 1, 1, 2000)])})
    for night in range(2):  # the next night is not stopped either
        assert site.run("DAILYHOST") == 0, site.log()
    assert standings(site) == [(1, "HOSTY", 4000), (3, "CY", 2000)]
    assert sorted(sent(site)) == ["NODE2.VO", "NODE3.VO"]
    assert sorted(os.listdir(site.path("INZIP"))) == ["1000102.BAD"]
    if code is not None:
        assert "Error on PKUNZIP.EXE.  Error Code = %d" % code in site.log()
    assert ("Archive 1000102.VO from 1:100/2 %s: set aside as %s" %
            (logged, site.path("INZIP", "1000102.BAD"))) in site.log()
    assert not os.path.exists(os.path.join(site.root, "OIL-2.DAT"))


def test_an_archive_that_cannot_be_set_aside_is_not_said_to_be(short):
    site = host_site(short)
    taken = ["1000102.BAD"] + ["1000102.BA%d" % n for n in range(1, 10)] + \
        ["1000102.B%d" % n for n in range(10, 100)]
    for name in taken:
        site.write("INZIP/" + name, b"kept")
    site.mail(2, NODE2, "1000102.VO", raw=b"PK\x03\x04 this is no archive")
    assert site.run("DAILYHOST") == 0
    assert sorted(os.listdir(site.path("INZIP"))) == sorted(taken + ["1000102.VO", "1000102.VO.FROM"])
    assert ("Archive 1000102.VO from 1:100/2 is refused: it cannot be read as an archive: could not "
            "be set aside (DOS error 5), left as %s" % site.path("INZIP", "1000102.VO")) in site.log()
    assert "set aside as" not in site.log()


def test_a_damaged_host_score_file_is_rebuilt_from_the_daily_files(short):
    site = host_site(short)
    junk = os.urandom(4989)
    site.write("VOIBBS.DAT", junk)
    site.write("INFILES/OIL-2.DAT", lf.daily_file([Entry(2, "NED", "07/11/26", 1, 1, 3000)]))
    assert site.run("DAILYHOST") == 0
    assert site.read("VOIBBS.BAD") == junk
    scores_now = lf.read_score_file(site.path("VOIBBS.DAT"))
    assert scores_now.all_time == ("NO ONE", 0) and scores_now.last_month == ("NO ONE", 0)
    assert standings(site) == [(1, "HOSTY", 4000), (2, "NED", 3000)]
    assert set(sent(site).values()) == {site.read("VOIBBS.DAT")}
    assert ("VOIBBS.DAT fails its integrity sum: kept as %s, the standings are rebuilt from the "
            "daily score files in INFILES" % site.path("VOIBBS.BAD")) in site.log()


@pytest.mark.parametrize("bbs_list,size", [(b"\0" * 50, 50), (b"", 0)], ids=["50-bytes", "empty"])
def test_a_damaged_bbs_list_stops_the_night_before_anything_is_sent(short, bbs_list, size):
    site = host_site(short)
    site.write("MASTIBBS.DAT", bbs_list)
    site.mail(2, NODE2, "1000102.VO", files={"OIL-2.DAT": lf.daily_file([])})
    before = site.snapshot()
    assert site.run("DAILYHOST") == 2
    assert site.snapshot() == before
    assert ("MASTIBBS.DAT is damaged: %d bytes are not whole 91-byte records with the header "
            "first!!!" % size) in site.log()


def test_a_bbs_number_below_one_is_refused(short):
    site = Site(short, NODE2)
    data = bytearray(lf.bbs_list(LEAGUE))
    struct.pack_into("<h", data, 2 * lf.BBS_SIZE, -1)  # OIL PATCH numbered -1
    site.write("MASTIBBS.DAT", bytes(data))
    assert site.run("DAILY") == 2  # as for a BBS the list does not hold
    assert os.listdir(site.path("OUTFILES")) == [] and os.listdir(site.path("OUTZIP")) == []
    assert site.messages() == ["KEEP.ME"]
    assert "MASTIBBS.DAT gives this BBS the number -1: numbers below 1 are refused!!!" in site.log()


# ---- ROUTE.CFG ----

@pytest.mark.parametrize("route", [
    b"1:100/2;NODE2;H\r1:100/3;NODE3;C\r",
    b"\xef\xbb\xbf 1:100/2 ; NODE2 ; H \r\n1:100/3;NODE3;c\n",
], ids=["cr-only", "bom-and-blanks"])
def test_route_lines_are_read_whatever_their_ends(short, route):
    site = host_site(short, route=route)
    site.mail(2, NODE2, "1000102.VO", files={"OIL-2.DAT": lf.daily_file([Entry(2, "NED", "", 1, 1, 3000)])})
    assert site.run("DAILYHOST") == 0
    assert standings(site) == [(1, "HOSTY", 4000), (2, "NED", 3000)]  # the node's mail was taken
    assert sorted(sent(site)) == ["NODE2.VO", "NODE3.VO"]
    attributes = {}
    for name in site.messages():
        if name.endswith(".msg"):
            with open(os.path.join(site.netmail, name), "rb") as f:
                data = f.read()
            attributes[data[72:144].split(b"\0")[0].decode()[-8:]] = struct.unpack_from("<H", data, 186)[0]
    assert attributes == {"NODE2.VO": 0x0391, "NODE3.VO": 0x0193}


def test_an_archive_name_outside_outzip_stops_the_sending(short):
    site = host_site(short, route=b"1:100/2;NODE2;C\r\n1:100/3;../../ESCAPED;C\r\n")
    assert site.run("DAILYHOST") == 2
    assert "ROUTE.CFG line 2: archive name \"../../ESCAPED\" is not a plain file name!!!" in site.log()
    assert site.messages() == ["KEEP.ME"]
    assert os.listdir(site.path("OUTZIP")) == []
    assert not [f for f in site.snapshot() if "ESCAPED" in f]
