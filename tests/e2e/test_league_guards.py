"""The league's jobs against what a careless sysop or a hostile member may
leave in their way: symbolic links planted under the names they write,
two BBSs sharing working directories, a clock stepped back across a month's
end, a MASTIBBS.DAT that numbers or names two BBSs alike or holds more than
the league ranks, a job stopped while it holds the lock, and no room to
write. Real VOIBBS, PKZIP and PKUNZIP over Info-ZIP, headless as a nightly
event runs them; each case looks at the files after it and the log."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import zipfile

import pytest

import league_fixture as lf
from league_fixture import Entry
from hostile_site import HOST, LEAGUE, NIGHT, NODE2, NODE3, LaidOutBbs, lay_out_bbs, scores
from vekterm import binary, faketime_env

BUILD = os.environ.get("VEK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
VICTIM = b"NOT THE LEAGUE'S FILE\r\n"

pytestmark = pytest.mark.skipif(shutil.which("unzip") is None, reason="Info-ZIP is not installed")


class Bbs(LaidOutBbs):
    """One BBS: the program directory bbs/ with its working directories,
    netmail/ and inbound/ beside it, under `root`."""

    def __init__(self, root, own, lines=None, route=None, league=LEAGUE):
        self.root = root
        lay_out_bbs(self, own, lines, route, league)

    def env(self, night=NIGHT, path_first=None):
        path = BUILD + ":" + os.environ["PATH"]
        return faketime_env(night, dict(os.environ, TZ="UTC", NO_FAKE_STAT="1",
                                        PATH=path if path_first is None else path_first + ":" + path),
                            frozen=True)

    def start(self, command, night=NIGHT, path_first=None, **kw):
        return subprocess.Popen([binary("VOIBBS"), command], cwd=self.bbs,
                                env=self.env(night, path_first),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **kw)

    def run(self, command, night=NIGHT, **kw):
        proc = self.start(command, night, **kw)
        out, err = proc.communicate(timeout=60)
        return proc.returncode

    def check(self):
        result = subprocess.run([binary("VOIBBS"), "check"], cwd=self.bbs, capture_output=True,
                                timeout=30, env=dict(os.environ, PATH=BUILD + ":" + os.environ["PATH"]))
        return result.returncode, result.stdout.decode("cp437").splitlines()


@pytest.fixture
def root():
    path = tempfile.mkdtemp(prefix="vg")  # short: a subject holds the archive's whole path
    yield path
    shutil.rmtree(path, ignore_errors=True)


NEW = scores([Entry(3, "NEW STAR", "07/11/26", 2, 2, 800)], date="07/12/26")
NODE2_DAILY = lf.daily_file([Entry(2, "BOB", "07/11/26", 1, 1, 3000)])


def node(root):
    bbs = Bbs(root, NODE2)
    bbs.mail(2, HOST, "NODE2.VO", {"VOIBBS.DAT": NEW})
    return bbs


def host(root):
    bbs = Bbs(root, HOST, route=b"1:100/2;NODE2;C\r\n1:100/3;NODE3;H\r\n")
    bbs.write("VOIBBS.DAT", scores([], date="07/11/26"))
    bbs.mail(2, NODE2, "1000102.VO", {"OIL-2.DAT": NODE2_DAILY})
    return bbs


def node_sent(bbs, messages=2):
    assert len(bbs.messages()) == messages, bbs.messages()  # the hub's mail waits, one sent
    with zipfile.ZipFile(bbs.path("OUTZIP", "11002.VO")) as z:
        assert z.namelist() == ["OIL-2.DAT"]


def node_took(bbs):
    assert bbs.read("VOIBBS.DAT") == NEW
    assert bbs.messages() == []


def host_ranked(bbs):
    league = lf.read_score_file(bbs.path("VOIBBS.DAT"))
    assert [e.name for e in league.entries if e.name] == ["BOB"]
    for archive in ("NODE2.VO", "NODE3.VO"):
        with zipfile.ZipFile(bbs.path("OUTZIP", archive)) as z:
            assert lf.ScoreFile(z.read("VOIBBS.DAT")).entries == league.entries
    assert len(bbs.messages()) == 2
    assert b"1:100/2" in bbs.read("DAILYSRC.TXT")


def host_daily_written(bbs):
    daily = bbs.read("INFILES/OIL-1.DAT")
    assert b"ANN" in daily and not os.path.islink(bbs.path("INFILES", "OIL-1.DAT"))


# ---- No file written through a link --------------------------------------------

@pytest.mark.parametrize("make,job,name,done", [
    (node, "DAILY", "OUTFILES/OIL-2.DAT", node_sent),
    (node, "DAILY", "OUTZIP/11002.VO", node_sent),
    (node, "DAILY", "VOIBBS.LOG", node_sent),
    (node, "INCOMING", "INZIP/NODE2.VO", node_took),
    (node, "INCOMING", "INZIP/NODE2.VO.FROM", node_took),
    (node, "INCOMING", "INFILES/VOIBBS.DAT", node_took),
    (node, "INCOMING", "VOIBBS.DAT", node_took),
    (host, "DAILYHOST", "INZIP/1000102.VO", host_ranked),
    (host, "DAILYHOST", "INZIP/1000102.VO.FROM", host_ranked),
    (host, "DAILYHOST", "INFILES/OIL-2.DAT", host_ranked),
    (host, "DAILY", "INFILES/OIL-1.DAT", host_daily_written),
    (host, "DAILYHOST", "OUTFILES/VOIBBS.DAT", host_ranked),
    (host, "DAILYHOST", "OUTZIP/NODE3.VO", host_ranked),
    (host, "DAILYHOST", "DAILYSRC.TXT", host_ranked),
    (host, "DAILYHOST", "VOIBBS.LOG", host_ranked),
    (host, "DAILYHOST", "VOIBBS.DAT", None),
], ids=lambda v: v if isinstance(v, str) else None)
def test_a_planted_link_is_set_aside_and_its_target_kept(root, make, job, name, done):
    bbs = make(root)
    victim = os.path.join(root, "victim")
    with open(victim, "wb") as f:
        f.write(VICTIM)
    if os.path.exists(bbs.path(name)):
        os.remove(bbs.path(name))
    os.symlink(victim, bbs.path(name))
    assert bbs.run(job) == 0, bbs.log()
    with open(victim, "rb") as f:
        assert f.read() == VICTIM
    assert not os.path.islink(bbs.path(name))
    line = "%s is a symbolic link, not a file: set aside as " % name
    log = bbs.log().replace(bbs.bbs + "/", "")
    assert line in log, log
    kept = log.split(line)[1].split(",")[0]
    # The link itself, moved aside (OUTFILES is emptied once packed).
    if not name.startswith("OUTFILES/"):
        assert os.readlink(bbs.path(kept)) == victim
    if done is not None:
        done(bbs)
    else:
        # The standings the link pointed to are no league's: a fresh file is
        # ranked from the daily files.
        host_ranked(bbs)


# ---- One BBS per working directory ------------------------------------------------

def pkzip_that_waits(bbs, release):
    """A PKZIP in the program directory (found before the real one) that
    waits for `release` to appear, so the job holds its locks meanwhile."""
    script = bbs.path("PKZIP")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nwhile [ ! -e %s ]; do sleep 0.05; done\nexec %s \"$@\"\n"
                % (release, os.path.join(os.path.abspath(BUILD), "PKZIP")))
    os.chmod(script, 0o755)


def wait_for(predicate, what, seconds=20):
    deadline = time.monotonic() + seconds
    while not predicate():
        assert time.monotonic() < deadline, what
        time.sleep(0.05)


def pkzip_running(bbs):
    return "Sending 11002.VO to" in bbs.log()


def test_two_bbss_sharing_working_directories(root):
    first = Bbs(os.path.join(root, "a"), NODE2)
    # The second BBS's lines 6 to 9 name the first's directories.
    shared = {6 + i: first.path(d) for i, d in enumerate(("INFILES", "OUTFILES", "OUTZIP", "INZIP"))}
    second = Bbs(os.path.join(root, "b"), NODE3, lines=shared)
    # Seen without any job running: the first BBS's VOIBBS.CFG names them too.
    code, lines = second.check()
    assert code == 1
    assert "FAIL  VOIBBS.CFG line 6 (%s) overlaps line 6 (INFILES) of the BBS in %s: two BBSs " \
           "would empty and fill each other's files" % (first.path("INFILES"), first.bbs) in lines, lines
    release = os.path.join(root, "release")
    pkzip_that_waits(first, release)
    job = first.start("DAILY")
    try:
        wait_for(lambda: pkzip_running(first), first.log())
        before = sorted(os.listdir(first.path("OUTFILES")))
        assert second.run("DAILY") == 2
        log = second.log()
        assert ("VOIBBS.CFG line 6 (%s) is in use by another BBS's VOIBBS job: one BBS per working "
                "directory!!!" % first.path("INFILES")) in log, log
        assert "%s is locked by process %d (VOIBBS) of %s, running for" % (
            first.path("INFILES"), job.pid, first.bbs) in log, log
        assert sorted(os.listdir(first.path("OUTFILES"))) == before == ["OIL-2.DAT"]
        code, lines = second.check()
        assert any(l.startswith("FAIL  VOIBBS.CFG line 6 (%s) is locked by another BBS's job: "
                                "process %d (VOIBBS) of %s" % (first.path("INFILES"), job.pid, first.bbs))
                   for l in lines), lines
    finally:
        open(release, "w").close()
        job.communicate(timeout=60)
    assert job.returncode == 0, first.log()
    node_sent(first, messages=1)


def test_a_stopped_job_is_named_by_the_next_and_by_check(root):
    bbs = Bbs(root, NODE2)
    release = os.path.join(root, "release")
    pkzip_that_waits(bbs, release)
    job = bbs.start("DAILY")
    try:
        wait_for(lambda: pkzip_running(bbs), bbs.log())
        os.kill(job.pid, signal.SIGSTOP)
        wait_for(lambda: open("/proc/%d/stat" % job.pid).read().rsplit(")", 1)[1].split()[0] == "T",
                 "stopped")
        assert bbs.run("INCOMING") == 2
        log = bbs.log()
        assert "Another VOIBBS job is running in this directory: try again when it ends!!!" in log
        assert "VOIBBS.CFG is locked by process %d (VOIBBS) of %s, stopped, started " % (
            job.pid, bbs.bbs) in log, log
        code, lines = bbs.check()
        assert code == 1
        assert any(l.startswith("FAIL  A VOIBBS job holds the lock on %s/VOIBBS.CFG: process %d "
                                "(VOIBBS) of %s, stopped" % (bbs.bbs, job.pid, bbs.bbs))
                   and l.endswith("(kill -CONT %d) or ended" % job.pid) for l in lines), lines
    finally:
        os.kill(job.pid, signal.SIGCONT)
        open(release, "w").close()
        job.communicate(timeout=60)
    assert job.returncode == 0
    assert not any("holds the lock" in l for l in bbs.check()[1])


# ---- The month closes once ----------------------------------------------------------

def test_a_clock_stepped_back_across_a_month_end_closes_no_month(root):
    bbs = Bbs(root, HOST, route=b"1:100/2;NODE2;C\r\n")
    august = [Entry(2, "AUGUST LEADER", "08/01/26", 1, 1, 7000)]
    bbs.write("VOIBBS.DAT", scores(august, date="08/01/26", last_month=("JULY WINNER", 6000)))
    bbs.write("INFILES/OIL-2.DAT", lf.daily_file(august, date="08/01/26"))
    for night in ("2026-07-31 23:59:00", "2026-08-02 01:30:00"):
        assert bbs.run("DAILYHOST", night=night) == 0, bbs.log()
        league = lf.read_score_file(bbs.path("VOIBBS.DAT"))
        assert league.last_month == ("JULY WINNER", 6000)
        assert league.date in ("08/01/26", "08/02/26")
        assert "AUGUST LEADER" in [e.name for e in league.entries]
    log = bbs.log()
    assert ("The clock's date 07/31/26 is earlier than VOIBBS.DAT's 08/01/26: the clock stepped "
            "back; no month is closed, the night goes on as for 08/01/26") in log
    assert "monthly maintenance" not in log
    assert league.date == "08/02/26"


# ---- MASTIBBS.DAT numbering -----------------------------------------------------------

def bbs_list(records):
    data = lf.bbs_record(0, "HEADER RECORD", "Version 1.0")
    return data + b"".join(lf.bbs_record(n, name) for n, name in records)


@pytest.mark.parametrize("records,fault", [
    ([(1, "Vek Central"), (2, "Oil Patch"), (2, "Derrick Den")],
     "MASTIBBS.DAT records 2 and 3 both give the league number 2: two BBSs would send one daily "
     "score file!!!"),
    ([(1, "Vek Central"), (2, "Oil Patch"), (3, " oil patch ")],
     'MASTIBBS.DAT records 2 and 3 both name the BBS "OIL PATCH": its DAILY takes the first!!!'),
], ids=["number", "name"])
def test_a_bbs_list_with_one_number_or_name_twice_is_refused(root, records, fault):
    bbs = Bbs(root, HOST, route=b"1:100/2;NODE2;C\r\n", league=bbs_list(records))
    bbs.write("VOIBBS.DAT", scores([], date="07/11/26"))
    before = bbs.read("VOIBBS.DAT")
    for job in ("DAILY", "DAILYHOST"):
        assert bbs.run(job) == 2
        assert bbs.log().count(fault) == (1 if job == "DAILY" else 2), bbs.log()
    assert bbs.read("VOIBBS.DAT") == before
    assert os.listdir(bbs.path("INFILES")) == [] and bbs.messages() == []
    code, lines = bbs.check()
    assert code == 1 and "FAIL  " + fault in lines, lines


def test_more_than_50_bbss_are_flagged_by_check(root):
    league = [("BBS %d" % n, "", "", "") for n in range(1, 53)]
    league[0] = LEAGUE[0]
    bbs = Bbs(root, HOST, route=b"1:100/2;NODE2;C\r\n", league=league)
    code, lines = bbs.check()
    assert code == 1
    assert ("FAIL  MASTIBBS.DAT holds 52 BBSs: the league file ranks 50, BBS 51 and later are "
            "left out every night") in lines, lines


# ---- Out of room ----------------------------------------------------------------------

def limited(limit):
    """A file-size limit on the job, SIGXFSZ ignored so a write past it
    fails (EFBIG) instead of ending the job."""
    import resource

    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


@pytest.fixture
def small_inzip(root):
    """INZIP of a node on a tmpfs of five pages; skipped where none can be mounted."""
    bbs = node(root)
    inzip = bbs.path("INZIP")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=20k", "tmpfs", inzip],
                      capture_output=True).returncode != 0:
        pytest.skip("no tmpfs can be mounted here")
    yield bbs
    subprocess.run(["umount", inzip], check=True)


def out_of_room_then_room(bbs, run_short, make_room, done):
    log_before = len(bbs.log())
    assert run_short() != 0
    log = bbs.log()[log_before:]
    assert "Out of room: " in log and "stays for the next night" in log, log
    assert "Error in Moving" not in log and "taken (" not in log, log
    assert not any(n.upper().endswith((".BAD", ".BA1")) for n in os.listdir(bbs.path("INZIP")))
    assert bbs.read("VOIBBS.DAT") != NEW
    make_room()
    assert bbs.run("INCOMING") == 0, bbs.log()
    node_took(bbs)
    assert done in bbs.log(), bbs.log()


def test_an_archive_bigger_than_the_file_size_limit_waits_in_the_inbound(root):
    bbs = Bbs(root, NODE2)
    bbs.write("VOIBBS.DAT", scores([], date="07/11/26"))
    # Incompressible, so the archive is larger than the limit.
    bbs.mail(2, HOST, "NODE2.VO", {"VOIBBS.DAT": NEW, "NOISE.TXT": os.urandom(8192)})
    # Nothing was taken: the message and its archive wait in the netmail
    # and inbound directories.
    out_of_room_then_room(bbs, lambda: bbs.run("INCOMING", preexec_fn=limited(6000)), lambda: None,
                          "Incoming: 1 league archive taken (NODE2.VO); VOIBBS.DAT replaced")
    assert os.path.exists(bbs.path("INFILES", "NOISE.TXT"))
    assert "Out of room: %s could not be written" % bbs.path("INZIP", "NODE2.VO") in bbs.log()


def test_a_full_disk_leaves_a_good_archive_in_inzip(small_inzip):
    bbs = small_inzip
    bbs.write("VOIBBS.DAT", scores([], date="07/11/26"))
    # The archive and its note fit; its unpacked VOIBBS.DAT (4989 bytes) does not.
    filler = bbs.path("INZIP", "FILLER")
    with open(filler, "wb") as f:
        f.write(b"\0" * 8192)
    # Taken the first time, unpacked the second.
    out_of_room_then_room(bbs, lambda: bbs.run("INCOMING"), lambda: os.remove(filler),
                          "Incoming: no league mail taken; VOIBBS.DAT replaced")
    assert "Out of room: PKUNZIP's files of %s could not be written" % bbs.path("INZIP", "NODE2.VO") \
        in bbs.log(), bbs.log()


# ---- The stated start-up check and the count of archives taken --------------------------

@pytest.mark.parametrize("lines", [3, 11], ids=["three-lines", "empty-line-4"])
def test_an_empty_netmail_line_ends_the_run_as_stated(root, lines):
    bbs = Bbs(root, NODE2)
    cfg = bbs.read("VOIBBS.CFG").split(b"\r\n")
    cfg[3] = b""
    bbs.write("VOIBBS.CFG", b"\r\n".join(cfg[:lines]) + b"\r\n")
    assert bbs.run("RESET") == 2
    assert "Netmail Directory  does not exist!!!" in bbs.log(), bbs.log()
    assert not os.path.exists(bbs.path("VOIBBS.DAT"))


def test_a_killed_packers_folder_goes_at_the_next_start(root):
    # A zip that waits: PKZIP has made its folder in OUTZIP when it starts.
    bbs = Bbs(root, NODE2)
    shims = os.path.join(root, "shims")
    os.makedirs(shims)
    ready = os.path.join(root, "ready")
    with open(os.path.join(shims, "zip"), "w") as f:
        f.write("#!/bin/sh\ntouch %s\nexec sleep 60\n" % ready)
    os.chmod(os.path.join(shims, "zip"), 0o755)
    job = bbs.start("DAILY", path_first=shims, start_new_session=True)
    wait_for(lambda: os.path.exists(ready), "zip started")
    left = [n for n in os.listdir(bbs.path("OUTZIP")) if n.startswith(".pkzip-")]
    assert len(left) == 1
    os.killpg(job.pid, signal.SIGKILL)  # the job and the packers it runs
    job.communicate(timeout=30)
    # Where no one reaps the orphaned PKZIP it stays a zombie under its id.
    assert bbs.run("DAILY") == 0, bbs.log()
    assert not [n for n in os.listdir(bbs.path("OUTZIP")) if n.startswith(".pkzip-")]
    node_sent(bbs, messages=1)


def test_a_refused_archive_is_not_counted_as_taken(root):
    bbs = host(root)
    # Node 3's archive holds two BBSs' daily files: refused.
    bbs.mail(3, NODE3, "1000103.VO", {"OIL-2.DAT": NODE2_DAILY, "OIL-3.DAT": NODE2_DAILY})
    assert bbs.run("DAILYHOST") == 0, bbs.log()
    assert "1 league archive taken (1000102.VO)" in bbs.log(), bbs.log()
    assert os.path.exists(bbs.path("INZIP", "1000103.BAD"))
