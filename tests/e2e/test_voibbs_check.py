"""VOIBBS check: the report of what would stop or spoil a night, on a good
node and a good host, and on one broken tree per line of the report. The
check draws nothing, writes nothing (not even the log) and ends with 0 only
when every line is OK."""

import os
import shutil
import struct
import subprocess
import tempfile

import pytest

import league_fixture as lf
from records_fixture import HighScores, write_high_scores
from vekterm import binary, write_crlf

BUILD = os.path.dirname(binary("VOIBBS"))
PATH = BUILD + ":/usr/bin:/bin"
NODE, HUB = "1:100/2", "1:100/1"
KEY = "5e" * 32


def league_message(path, subject, to=NODE, sender=HUB):
    """A stored league message as the hub's utility writes it: 190-byte
    header, the IBBS kludge with destination and origin, NUL at the end."""
    def text(value, size):
        data = value.encode("cp437")
        return data + bytes(size - len(data))
    header = (text("Vek Oil", 36) + text("Vek Oil", 36) + text(subject, 72) +
              text("12 Jul 26  01:30:00", 20) +
              struct.pack("<13H", 0, 2, 1, 0, 100, 100, 0, 0, 0, 0, 0, 0x0193, 0))
    assert len(header) == 190
    body = ("\x01IBBS: %s %s \r" % (to, sender) + "\x01TID: IBBS / VEK OIL\r"
            "InterBBS Score File(s) for Vek Oil\r").encode("cp437") + b"\0"
    lf.write(path, header + body)


def make_tree(root, host=False):
    """A BBS whose night would go well: a node of 1:100/1, or the host itself."""
    own = HUB if host else NODE
    lf.league_dir(root, lf.voibbs_cfg_lines(root, own=own, hub=HUB))
    lf.write(os.path.join(root, "MASTIBBS.DAT"),
             lf.bbs_list([("Vek Central", "", "", ""), ("The Oil Well", "", "", "")]))
    write_high_scores(root, HighScores("07/01/26"))
    lf.write(os.path.join(root, "VOIBBS.DAT"), lf.score_file(lf.slots({})))
    if host:
        write_crlf(os.path.join(root, "ROUTE.CFG"), ["; address;archive;C or H", NODE + ";NODE2;C"])
        lf.write_keys(root, {NODE: KEY})
        # The host is BBS 2 by its name: the downlink sends for BBS 1.
        write_crlf(os.path.join(root, "DAILYSRC.TXT"), ["1 " + NODE])
    else:
        lf.write_keys(root, {HUB: KEY})
        # The hub's message waits with its archive beside it.
        league_message(os.path.join(root, "netmail", "2.msg"), "/hub/OUTZIP/NODE2.VO")
        lf.write(os.path.join(root, "inbound", "NODE2.VO"), b"PK archive")
    return root


def snapshot(root):
    """Every entry under `root` with its size and modification time."""
    found = {}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            st = os.lstat(os.path.join(top, name))
            found[os.path.relpath(os.path.join(top, name), root)] = (st.st_size, st.st_mtime_ns)
    return found


def check(root, path=PATH):
    before = snapshot(root)
    result = subprocess.run([binary("VOIBBS"), "check"], cwd=root, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=30, env=dict(os.environ, PATH=path))
    assert snapshot(root) == before  # nothing written, the log included
    lines = result.stdout.decode("cp437").split("\n")
    assert lines[-1] == ""
    return result.returncode, lines[:-1]


@pytest.fixture
def root():
    path = tempfile.mkdtemp(prefix="vc")  # short: a subject holds the archive's whole path
    yield path
    shutil.rmtree(path)


@pytest.mark.parametrize("host", [False, True], ids=["node", "host"])
def test_a_good_tree_is_all_ok(root, host):
    make_tree(root, host)
    code, lines = check(root)
    assert code == 0, lines
    assert all(line.startswith("OK    ") for line in lines), lines
    expected = [
        "VOIBBS.CFG: this BBS is %s" % ("1:100/1, the host" if host else
                                         "1:100/2, a node of the hub 1:100/1"),
        "%s/netmail exists and is writable (VOIBBS.CFG line 4)" % root,
        "%s/INZIP exists and is writable (VOIBBS.CFG line 9)" % root,
        "Attachment path %s/OUTZIP/%s fits a message subject" % (root, "NODE2.VO" if host
                                                                   else "11002.VO"),
        "PKZIP found: %s/PKZIP" % BUILD,
        "PKUNZIP found: %s/PKUNZIP" % BUILD,
        "zip found: /usr/bin/zip",
        "HISCORE.DAT is there (549 bytes)",
        'BBS name "The Oil Well" is BBS 2 of 2 in MASTIBBS.DAT',
        "VOIBBS.DAT is whole (4989 bytes, its integrity sum holds), compiled 07/23/95 14:05",
    ]
    expected.append("ROUTE.CFG: 1 downlink (1:100/2 NODE2.VO crash)" if host else
                    "1 league message waits here, none without its attachment")
    expected.append("League mail with %s is authenticated (its key in VOIBBS.KEY, mode 600)" %
                    ("the downlink 1:100/2" if host else "the hub 1:100/1"))
    if host:
        expected += ["DAILYSRC.TXT binds BBS 1 1:100/2",
                     "The downlinks' archive names are all different (1)"]
    for text in expected:
        assert any(line[6:].startswith(text) for line in lines), (text, lines)
    assert len(lines) == (21 if host else 18)


def _cfg(own=NODE, **lines_by_number):
    """VOIBBS.CFG with lines changed: l8="..." is line 8."""
    def change(root):
        lines = lf.voibbs_cfg_lines(root, own=own, hub=HUB)
        for key, value in lines_by_number.items():
            lines[int(key[1:]) - 1] = value.format(root=root)
        write_crlf(os.path.join(root, "VOIBBS.CFG"), lines)
    return change


def _remove(name):
    def change(root):
        path = os.path.join(root, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return change


def _write(name, data):
    return lambda root: lf.write(os.path.join(root, name), data)


def _long_outzip(root):
    os.makedirs(os.path.join(root, "Z" * 50))
    _cfg(l8=os.path.join(root, "Z" * 50))(root)


def _outfiles_a_file(root):
    os.rmdir(os.path.join(root, "OUTFILES"))
    lf.write(os.path.join(root, "OUTFILES"), b"")


def _message_without_attachment(root):
    os.remove(os.path.join(root, "inbound", "NODE2.VO"))


def _names_collide(root):
    write_crlf(os.path.join(root, "ROUTE.CFG"), [NODE + ";NODE2;C", "1:100/21;NODE21;C",
                                                 "1:100/2.1;NODE2P1;H"])
    lf.write_keys(root, {NODE: KEY, "1:100/21": "21" * 32, "1:100/2.1": "b1" * 32})


def _key_mode(root):
    os.chmod(os.path.join(root, "VOIBBS.KEY"), 0o640)


def _set_aside(root):
    league_message(os.path.join(root, "netmail", "5.BAD"), "/hub/OUTZIP/FORGED.VO")
    lf.write(os.path.join(root, "inbound", "FORGED.BAD"), b"PK archive")
    lf.write(os.path.join(root, "INZIP", "NODE2.BA1"), b"PK archive")


# A line the night runs with: check names it, its exit code stays 0.
WARN = "WARN  "

UNKEYED = (WARN + "League mail with %s is unauthenticated: no key in VOIBBS.KEY, so anyone "
           "may send league mail in its name")

# One broken tree per line of the report: the line or lines that fail (or
# warn, marked WARN).
NODE_CASES = [
    ("no-config", _remove("VOIBBS.CFG"), None, ["VOIBBS.CFG doesn't exist!! (in {root}/)"]),
    ("address", _cfg(own="1:100"), None,
     ['Net address "1:100" (VOIBBS.CFG line 1) is not in the zone:net/node form']),
    # What setup starts a new BBS with.
    ("placeholder-address", _cfg(own="0:0000/0000"), None,
     ['Net address "0:0000/0000" (VOIBBS.CFG line 1) is no FidoNet node: enter the league\'s '
      "address in setup"]),
    ("placeholder-name", _cfg(l10="Your BBS name"), None,
     ['BBS name "Your BBS name" (VOIBBS.CFG line 10) is setup\'s placeholder: enter your BBS\'s '
      "name in setup"]),
    ("netmail", _remove("netmail"), None,
     ["Netmail Directory {root}/netmail does not exist!!! (VOIBBS.CFG line 4)"]),
    ("inbound", _remove("inbound"), None,
     ["Incoming File Directory {root}/inbound does not exist!!! (VOIBBS.CFG line 5)"]),
    ("infiles", _remove("INFILES"), None,
     ["{root}/INFILES Directory does not exist!!! (VOIBBS.CFG line 6)"]),
    ("outfiles", _outfiles_a_file, None,
     ["{root}/OUTFILES Directory does not exist!!! (VOIBBS.CFG line 7)"]),
    ("outzip", _remove("OUTZIP"), None,
     ["{root}/OUTZIP Directory does not exist!!! (VOIBBS.CFG line 8)"]),
    ("inzip", _cfg(l9=""), None, ["{root}/ Directory does not exist!!! (VOIBBS.CFG line 9)"]),
    ("working-dir", _cfg(l7="."), None,
     ["VOIBBS.CFG line 7 (.) is the program directory or one above it!!!"]),
    ("subject", _long_outzip, None,
     ["Attachment path {root}/%s/11002.VO is longer than 71 characters: move the league "
      "directories to a shorter path" % ("Z" * 50)]),
    ("packers", lambda root: None, "/usr/bin:/bin",
     ["PKZIP was not found: looked for PKZIP.BAT, PKZIP.COM, PKZIP.EXE or PKZIP (any letter case)"
      " in {root}, /usr/bin", "PKUNZIP was not found: looked for PKUNZIP.BAT, PKUNZIP.COM, "
      "PKUNZIP.EXE or PKUNZIP (any letter case) in {root}, /usr/bin"]),
    ("info-zip", lambda root: None, BUILD,
     ["zip (Info-ZIP), which PKZIP runs, was not found along PATH in " + BUILD,
      "unzip (Info-ZIP), which PKUNZIP runs, was not found along PATH in " + BUILD]),
    ("hiscore", _remove("HISCORE.DAT"), None,
     ["High Score File HISCORE.DAT not found! (the door makes it when its first caller comes in)"]),
    ("hiscore-short", _write("HISCORE.DAT", bytes(548)), None,
     ["High Score File HISCORE.DAT is damaged! (548 bytes, shorter than its record of 549)"]),
    ("bbs-list", _remove("MASTIBBS.DAT"), None,
     ["MASTIBBS.DAT File Not Found!!! (every BBS of the league needs the host's copy)"]),
    ("bbs-list-damaged", _write("MASTIBBS.DAT", bytes(50)), None,
     ["MASTIBBS.DAT is damaged: 50 bytes are not whole 91-byte records with the header "
      "first!!!"]),
    ("bbs-name", _cfg(l10="The Gas Well"), None,
     ['BBS not found in InterBBS List!!! "The Gas Well" (VOIBBS.CFG line 10) is not among the 2 '
      "BBSs of MASTIBBS.DAT"]),
    ("attachment", _message_without_attachment, None,
     [WARN + "League message {root}/netmail/2.msg names NODE2.VO, which is not in "
      "{root}/inbound/: the night's scan leaves it, and sets it aside after 7 days"]),
    ("no-key", _remove("VOIBBS.KEY"), None, [UNKEYED % "the hub 1:100/1"]),
    ("key-mode", _key_mode, None,
     ["VOIBBS.KEY holds the league's link keys but its group or others may use it (mode 640): "
      "chmod 600 VOIBBS.KEY (the jobs stop on it)"]),
    ("key-line", _write("VOIBBS.KEY", b"1:100/1 0123\r\n"), None,
     ["VOIBBS.KEY line 1 is not an address (zone:net/node) and a key of 64 hexadecimal digits "
      "(the jobs stop on it)"]),
    ("set-aside", _set_aside, None,
     [WARN + "League message {root}/netmail/5.BAD from 1:100/1 (as it says) was set aside by a "
      "night: refused, or its attachment never came (VOIBBS.LOG says which); delete it once read",
      WARN + "{root}/inbound/FORGED.BAD was set aside by a night as the attachment of a refused "
      "league message (VOIBBS.LOG names the message); delete it once read",
      WARN + "{root}/INZIP/NODE2.BA1 is an archive a night refused (VOIBBS.LOG names its sender "
      "and why); delete it once read"]),
    ("scores", _remove("VOIBBS.DAT"), None,
     ['VOIBBS.DAT not found: the door\'s league scores say "InterBBS Score File Not Found" (run '
      "VOIBBS reset once)"]),
    ("scores-short", _write("VOIBBS.DAT", bytes(4988)), None,
     ["VOIBBS.DAT is 4988 bytes, not one record of 4989: the door cannot show it"]),
    ("scores-sum", _write("VOIBBS.DAT", lf.score_file(lf.slots({}), sum_delta=1)), None,
     ["VOIBBS.DAT's integrity sum does not hold (stored 1, computed 0): the door will not show "
      "it"]),
]

HOST_CASES = [
    ("no-route-cfg", _remove("ROUTE.CFG"), None,
     ["ROUTE.CFG does not exist!!! (the host's list of downlinks, in {root}/)",
     "DAILYSRC.TXT line 1: BBS 1 is bound to 1:100/2, which is no ROUTE.CFG downlink: its mail "
     "is never taken"]),
    ("no-downlink", _write("ROUTE.CFG", b"; nobody yet\r\n\r\n"), None,
     ["ROUTE.CFG lists no downlink: the league score file would go to no one",
     "DAILYSRC.TXT line 1: BBS 1 is bound to 1:100/2, which is no ROUTE.CFG downlink: its mail "
     "is never taken"]),
    ("route-address", _write("ROUTE.CFG", b"; downlinks\r\n1:100;NODE2;C\r\n"), None,
     ['ROUTE.CFG line 2: address "1:100" is not in the zone:net/node form',
     "DAILYSRC.TXT line 1: BBS 1 is bound to 1:100/2, which is no ROUTE.CFG downlink: its mail "
     "is never taken"]),
    ("route-archive", _write("ROUTE.CFG", b"1:100/2;../NODE2;C\r\n"), None,
     ['ROUTE.CFG line 1: archive name "../NODE2" is not a plain file name',
     "DAILYSRC.TXT line 1: BBS 1 is bound to 1:100/2, which is no ROUTE.CFG downlink: its mail "
     "is never taken"]),
    ("route-twice", _write("ROUTE.CFG", b"1:100/2;NODE2;C\n1:100/3;node2;H\n"), None,
     ['ROUTE.CFG line 2: archive name "node2" is line 1\'s too: one downlink\'s mailer would '
      "take the other's archive", UNKEYED % "the downlink 1:100/3"]),
    # Declared bindings: a number bound to no address, an address bound to two numbers.
    ("unbound", _write("DAILYSRC.TXT", b"; none yet\r\n"), None,
     [WARN + 'BBS 1 is bound to no address in DAILYSRC.TXT: the first ROUTE.CFG downlink to '
      'deliver OIL-1.DAT takes it (declare it with a line "1 zone:net/node")']),
    ("bound-twice", _write("DAILYSRC.TXT", b"1 1:100/2\r\n1 1:100/3\r\n2 1:100/2\r\n"), None,
     ["DAILYSRC.TXT line 2: BBS 1 is bound a second time, to 1:100/3 (line 1 binds it to "
      "1:100/2, and counts)",
      "DAILYSRC.TXT line 3: BBS 2 is this host's own number: its daily file never comes by mail",
      "DAILYSRC.TXT binds 1:100/2 to BBS 1 and 2: an address sends for one BBS, so its files are "
      "refused until one binding goes"]),
    # Two downlinks whose DAILY names its archive alike (8 digits of the address).
    ("names-collide", _names_collide, None,
     ["1:100/21 and 1:100/2.1 both send 110021.VO: the mailer keeps the second as 110021.VO.1, "
      "which the host tells apart only by the sender's key or binding"]),
]


def run_broken(root, host, change, path, failing):
    make_tree(root, host)
    change(root)
    code, lines = check(root, path or PATH)
    expected = [(text if text.startswith(WARN) else "FAIL  " + text).format(root=root)
                for text in failing]
    # WARN lines alone leave the exit code 0: the night runs.
    assert code == (1 if any(line.startswith("FAIL  ") for line in expected) else 0), lines
    assert [line for line in lines if not line.startswith("OK    ")] == expected, lines
    assert all(line.startswith(("OK    ", WARN, "FAIL  ")) for line in lines)


@pytest.mark.parametrize("change,path,failing", [c[1:] for c in NODE_CASES],
                         ids=[c[0] for c in NODE_CASES])
def test_a_broken_node_fails_on_its_line(root, change, path, failing):
    run_broken(root, False, change, path, failing)


@pytest.mark.parametrize("change,path,failing", [c[1:] for c in HOST_CASES],
                         ids=[c[0] for c in HOST_CASES])
def test_a_broken_host_fails_on_its_line(root, change, path, failing):
    run_broken(root, True, change, path, failing)


@pytest.mark.skipif(os.geteuid() == 0, reason="root may write into any directory")
def test_a_directory_the_user_cannot_write_to_fails(root):
    make_tree(root)
    os.chmod(os.path.join(root, "OUTZIP"), 0o555)
    try:
        code, lines = check(root)
    finally:
        os.chmod(os.path.join(root, "OUTZIP"), 0o755)
    assert code == 1
    assert "FAIL  %s/OUTZIP is not writable for this user (VOIBBS.CFG line 8)" % root in lines
