"""A BBS of the league for the end-to-end tests of hostile peers, damaged
files and careless settings (real VOIBBS, PKZIP and PKUNZIP over Info-ZIP,
headless as a nightly event runs it): the scratch tree under a short path
(`short`), a Site in scratch/outer/middle with its working directories and
mailer directories, the league files it starts with, and a host with its
downlinks."""

import os
import shutil
import subprocess
import tempfile

import pytest

import league_fixture as lf
from league_fixture import Entry
from records_fixture import HighScores, write_high_scores
from records_fixture import Entry as Slot
from vekterm import binary, faketime_env

BUILD = os.environ.get("VEK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
HOST, NODE2, NODE3 = "1:100/1", "1:100/2", "1:100/3"
NAMES = {HOST: "VEK CENTRAL", NODE2: "OIL PATCH", NODE3: "DERRICK DEN"}
NIGHT = "2026-07-12 01:30:00"
LEAGUE = [("Vek Central", "Ann", "A", "1"), ("Oil Patch", "Bob", "B", "2"),
          ("Derrick Den", "Cy", "C", "3")]


def lay_out_bbs(site, own, lines=None, route=None, league=LEAGUE):
    """Lays out one BBS under `site.root`: the program directory bbs/ with its
    working directories, netmail/ and inbound/ beside it, VOIBBS.CFG (`lines`
    replacing some of its lines by number), the BBS list (`league`: rows, or
    the file's bytes), a HISCORE.DAT and, given one, ROUTE.CFG. Sets the
    site's bbs, netmail, inbound and own; `site.write` writes into bbs/."""
    site.bbs = os.path.join(site.root, "bbs")
    site.netmail = os.path.join(site.root, "netmail")
    site.inbound = os.path.join(site.root, "inbound")
    for d in (site.netmail, site.inbound) + tuple(os.path.join(site.bbs, d) for d in lf.LEAGUE_DIRS):
        os.makedirs(d, exist_ok=True)
    site.own = own
    cfg = [own, HOST, "Vek Oil", site.netmail, site.inbound, "INFILES", "OUTFILES", "OUTZIP",
           "INZIP", NAMES[own], "C"]
    for number, value in (lines or {}).items():
        cfg[number - 1] = value
    site.write("VOIBBS.CFG", "\r\n".join(cfg).encode("cp437") + b"\r\n")
    site.write("MASTIBBS.DAT", league if isinstance(league, bytes) else lf.bbs_list(league))
    write_high_scores(site.bbs, HighScores("07/01/26", table=[Slot("ANN", "07/11/26", 2, 3, 9000)]))
    if route is not None:
        site.write("ROUTE.CFG", route)


@pytest.fixture
def short():
    """A scratch tree under a short path: a message subject holds the archive's
    whole path."""
    scratch = tempfile.mkdtemp(prefix="vh")
    yield scratch
    shutil.rmtree(scratch, ignore_errors=True)


class LaidOutBbs:
    """What a test does with a BBS laid out by lay_out_bbs: its files in bbs/,
    its log, and the league messages in its mailer's directories."""

    def path(self, *parts):
        return os.path.join(self.bbs, *parts)

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def log(self):
        try:
            with open(self.path("VOIBBS.LOG"), "rb") as f:
                return f.read().decode("cp437")
        except OSError:
            return ""

    def mail(self, number, orig, archive, files=None, raw=None, **message):
        """A league message from `orig` with its archive in the inbound directory:
        `files` (name -> bytes) packed by Info-ZIP, or the archive's `raw` bytes."""
        with open(os.path.join(self.netmail, "%d.msg" % number), "wb") as f:
            f.write(lf.league_message(self.own, orig, "C:\\VEKOIL\\OUTZIP\\" + archive, **message))
        if files is not None:
            raw = lf.zip_bytes(files)
        if raw is not None:
            with open(os.path.join(self.inbound, archive), "wb") as f:
                f.write(raw)

    def messages(self):
        return sorted(os.listdir(self.netmail))


class Site(LaidOutBbs):
    """One BBS in scratch/outer/middle: the program directory bbs/ with its four
    working directories, the mailer's netmail/ and inbound/ beside it."""

    def __init__(self, tmp_path, own, lines=None, route=None):
        self.scratch = str(tmp_path)
        self.root = os.path.join(self.scratch, "o", "m")
        lay_out_bbs(self, own, lines, route)
        # What a fault would hit first: the files around the BBS.
        for where in (self.scratch, os.path.join(self.scratch, "o"), self.root, self.netmail,
                      self.inbound):
            with open(os.path.join(where, "KEEP.ME"), "w") as f:
                f.write("sentinel")
        self.outside = self.outside_files()

    def outside_files(self):
        """The scratch tree's files outside the BBS's own directories."""
        own = tuple(os.path.relpath(d, self.scratch) + os.sep for d in (self.bbs, self.netmail,
                                                                        self.inbound))
        return {k: v for k, v in self.snapshot().items() if not k.startswith(own)}

    def snapshot(self):
        """Every file of the scratch tree and its bytes, the log left out."""
        files = {}
        for top, dirs, names in os.walk(self.scratch):
            for name in names:
                path = os.path.join(top, name)
                if name != "VOIBBS.LOG" and not os.path.islink(path):
                    with open(path, "rb") as f:
                        files[os.path.relpath(path, self.scratch)] = f.read()
        return files

    def run(self, command):
        # The files' own times stay real: the waiting message's age is its
        # time against the faked night.
        env = faketime_env(NIGHT, dict(os.environ, TZ="UTC", NO_FAKE_STAT="1",
                                       PATH=BUILD + ":" + os.environ["PATH"]), frozen=True)
        result = subprocess.run([binary("VOIBBS"), command], cwd=self.bbs, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.finish()
        return result.returncode

    def finish(self):
        """Nothing outside the BBS was touched, and the sentinels stand."""
        assert self.outside_files() == self.outside
        for where in (self.netmail, self.inbound):
            with open(os.path.join(where, "KEEP.ME")) as f:
                assert f.read() == "sentinel"


def scores(entries, **kw):
    return lf.score_file(lf.slots({i + 1: e for i, e in enumerate(entries)}), **kw)


OLD = scores([Entry(2, "OLD TIMER", "07/01/26", 1, 1, 500)], date="07/11/26")
NEW = scores([Entry(3, "NEW STAR", "07/11/26", 2, 2, 800)], date="07/12/26")


# ---- The host with its downlinks ----

def host_site(short, route=b"1:100/2;NODE2;C\r\n1:100/3;NODE3;H\r\n"):
    site = Site(short, HOST, route=route)
    site.write("VOIBBS.DAT", scores([], date="07/11/26", all_time=("CHAMP", 7000),
                                    last_month=("JUNE", 600)))
    site.write("INFILES/OIL-1.DAT", lf.daily_file([Entry(1, "HOSTY", "07/11/26", 1, 1, 4000)]))
    return site


def standings(site):
    return [(e.number, e.name, e.score) for e in lf.read_score_file(site.path("VOIBBS.DAT")).entries
            if e.name]
