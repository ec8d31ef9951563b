"""The example league, laid out by its script, through two nights of the
night script over real binkd and crashmail on 127.0.0.1.

The build is installed into a prefix of its own; its vekoil-example-league
lays out the host and two nodes (node2 sends
and receives crash, node3 hold) on free ports; each BBS's binkd answers as
its mailer daemon. A night: the two nodes' and the host's parts of
scripts/vekoil-league-night start together, and each waits for the other
side's mail (vekoil-league-night as installed). The league utility runs under faketime on the night's date (its
command is a setting of the night script); the door shows the standings.
"""

import os
import pathlib
import re
import shlex
import shutil
import stat
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor
from html.parser import HTMLParser
from types import SimpleNamespace

import pytest

import league_fixture as lf
from door_session import ordinal, proper, write_door_sys
from fido_chain import free_port, program, stop
from league_door import bbs_row, entry_row, league_screen
from records_fixture import Entry, HighScores, read_high_scores, write_high_scores
from traced_calls import filter_calls, traced_calls
from vekterm import BUILD_DIR, binary, faketime_env

BUILD = os.path.dirname(binary("VOIBBS"))
SCRIPTS = None  # the installed prefix's bin/, set by the `installed` fixture
TIMEOUT = 60

# The league list of the example: (name, sysop, city, phone) of BBS 1, 2, 3.
LEAGUE = [("Vek Central", "Ann Host", "Springfield", "555-0101"),
          ("Oil Patch BBS", "Bob Node", "Shelbyville", "555-0202"),
          ("Derrick Den", "Cy Driller", "Ogdenville", "555-0303")]
BBSS = {"host": 1, "node2": 2, "node3": 3}

JULY_12 = "2026-07-12 01:30:00"
JULY_13 = "2026-07-13 01:30:00"

TABLES = {
    "host": [Entry("ALICE ADAMS", "07/11/26", 4, 9, 61000)],
    "node2": [Entry("NED NODE", "07/10/26", 3, 7, 75000)],
    "node3": [Entry("MAX MINER", "07/11/26", 2, 4, 48000)],
}
# Played on node3 on the 12th: the league's new leader after night 2.
NEWCOMER = Entry("NORA NEWCOMER", "07/12/26", 1, 3, 99000)


@pytest.fixture(scope="module", autouse=True)
def installed():
    """This build installed by `cmake --install` into a prefix of its own; the
    tests run its scripts (SCRIPTS)."""
    global SCRIPTS
    with tempfile.TemporaryDirectory(prefix="vi") as prefix:
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        SCRIPTS = os.path.join(prefix, "bin")
        yield prefix


def voibbs_command(when):
    """The league utility as the night script's VEKOIL_VOIBBS setting: this
    build's VOIBBS with its clock (and its packers') starting at `when`."""
    env = faketime_env(when, {})
    return "env LD_PRELOAD=%s FAKETIME=%s %s" % (shlex.quote(env["LD_PRELOAD"]),
                                                shlex.quote(env["FAKETIME"]),
                                                shlex.quote(binary("VOIBBS")))


def script_env(**settings):
    return dict(os.environ, PATH=BUILD + ":" + os.environ.get("PATH", "") + ":/usr/sbin:/sbin",
                **settings)


def lay_out(league, ports, **settings):
    return subprocess.run([os.path.join(SCRIPTS, "vekoil-example-league"), "--ports",
                           ",".join(map(str, ports)), league], env=script_env(**settings),
                          capture_output=True, text=True, timeout=TIMEOUT)


@pytest.fixture
def example():
    root = tempfile.mkdtemp(prefix="vx")  # short: a subject holds the whole archive path
    league = os.path.join(root, "league")
    ports = [free_port() for _ in BBSS]
    laid = lay_out(league, ports, VEKOIL_VOIBBS=voibbs_command("2026-07-11 23:00:00"))
    assert laid.returncode == 0, laid.stdout + laid.stderr
    servers = []
    try:
        for name in BBSS:
            servers.append(subprocess.Popen(
                [program("binkd"), "-s", os.path.join(league, name, "fido", "binkd.cfg")],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        yield league, laid.stdout
    finally:
        for server in servers:
            stop(server)
        shutil.rmtree(root, ignore_errors=True)


def night(league, when, traced=None):
    """The three parts of a night, started together; their outputs by BBS. `traced`: a
    directory for each part's `strace -f` log (<name>.trace)."""
    env = script_env(VEKOIL_VOIBBS=voibbs_command(when), VEKOIL_POLL_EVERY="1",
                     VEKOIL_WAIT="40")
    wrap = (lambda name: ["strace", "-f", "-qq", "-o", os.path.join(traced, name + ".trace")]) \
        if traced else (lambda name: [])
    parts = {name: subprocess.Popen(
        wrap(name) + [os.path.join(SCRIPTS, "vekoil-league-night"),
                      "host" if name == "host" else "node", os.path.join(league, name)], env=env, stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) for name in BBSS}
    out = {}
    try:
        for name, part in parts.items():
            out[name] = part.communicate(timeout=TIMEOUT)[0]
    finally:
        for part in parts.values():
            if part.poll() is None:
                part.kill()
                part.communicate()
    failed = [name for name, part in parts.items() if part.returncode != 0]
    assert not failed, "the %s part of the night failed\n%s" % (" and ".join(failed),
                                                                night_report(league, out))
    return out


def night_report(league, out):
    """Everything a failed night leaves to read: each part's whole output (its
    standard error among it), each BBS's mailer logs and mail directories."""
    report = []
    for name in BBSS:
        report.append("==== %s: vekoil-league-night\n%s" % (name, out.get(name, "(still running)")))
        fido = os.path.join(league, name, "fido")
        for log in ("binkd.log", "crashmail.log"):
            try:
                with open(os.path.join(fido, "log", log), errors="replace") as f:
                    report.append("==== %s: %s\n%s" % (name, log, f.read()))
            except OSError as e:
                report.append("==== %s: %s: %s" % (name, log, e))
        for top in ("inbound", "netmail", "outbound", "tmp"):
            for at, _, files in os.walk(os.path.join(fido, top)):
                report.append("==== %s: %s: %s" % (name, os.path.relpath(at, fido),
                                                   " ".join(sorted(files))))
    return "\n".join(report)


def steps(output):
    """The night script's own lines, without the commands and log lines."""
    return [line.split(": ")[1] for line in output.splitlines()
            if line.startswith("vekoil-league-night: ")]


def binkd_nodes(league, name):
    """The peers of a BBS's binkd.cfg: address -> password."""
    with open(os.path.join(league, name, "fido", "binkd.cfg")) as f:
        lines = [line.split() for line in f if line.startswith("node ")]
    return {words[1].split("@")[0]: words[-1] for words in lines}


def league_keys(league, name):
    """The links of a BBS's VOIBBS.KEY: address -> key."""
    with open(os.path.join(league, name, "VOIBBS.KEY")) as f:
        return dict(line.split() for line in f if line.strip())


def binkd_log(league, name):
    with open(os.path.join(league, name, "fido", "log", "binkd.log")) as f:
        return f.read()


def scores(league, name):
    return lf.read_score_file(os.path.join(league, name, "VOIBBS.DAT"))


def standings(league, name):
    return [(e.name, e.number, e.score) for e in scores(league, name).entries if e.name]


def web_step(league, name):
    """The night script's step that writes the BBS's league page."""
    return "VOIBBS web " + os.path.join(league, name, "web")


class StandingsTable(HTMLParser):
    """The rows of the page's standings table: place, player, BBS and score."""

    def __init__(self):
        super().__init__()
        self.rows, self._in_table, self._cell = [], False, None

    def handle_starttag(self, tag, attrs):
        if tag == "table" and ("id", "standings-table") in attrs:
            self._in_table = True
        elif self._in_table and tag == "tr":
            self.rows.append([])
        elif self._in_table and tag == "td":
            self._cell = ""

    def handle_endtag(self, tag):
        if tag == "table":
            self._in_table = False
        elif tag == "td" and self._cell is not None:
            self.rows[-1].append(self._cell)
            self._cell = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data


def web_standings(league):
    """The standings of the three BBSs' pages, which must be alike."""
    tables = []
    for name in BBSS:
        parser = StandingsTable()
        with open(os.path.join(league, name, "web", "index.html"), encoding="utf-8") as f:
            parser.feed(f.read())
        tables.append([(r[0], r[1], r[2], r[6]) for r in parser.rows if r])
    assert tables[0] == tables[1] == tables[2]
    return tables[0]


def commas(n):
    return "{:,}".format(n)


def door_rows(league, when, entries):
    """The league score screen of the three doors, which must be alike, and
    the rows the entries (name, BBS number, Entry), best first, must give."""
    bbss = [SimpleNamespace(bbs=os.path.join(league, name)) for name in BBSS]
    with ThreadPoolExecutor(len(bbss)) as pool:
        screens = list(pool.map(lambda bbs: league_screen(bbs, "@" + when), bbss))
    shown = []
    for position, (name, number, e) in enumerate(entries, 1):
        day = int(e.last_date[3:5])
        shown += [entry_row(position, proper(name), e.days_played, e.games_played,
                            str(day) + ordinal(day), e.total_money), bbs_row(*LEAGUE[number - 1])]
    assert screens[0] == screens[1] == screens[2]
    return screens[0][11:11 + len(shown)], shown, screens[0]


def test_example_league_plays_two_nights_through_the_night_script(example):
    league, laid_out = example
    assert "binkd on 127.0.0.1" in laid_out
    for name, number in BBSS.items():
        bbs = os.path.join(league, name)
        with open(os.path.join(bbs, "MASTIBBS.DAT"), "rb") as f:
            assert f.read() == lf.bbs_list(LEAGUE)
        assert os.path.getsize(os.path.join(bbs, "VEKOIL.HLP")) > 0
        assert scores(league, name).sum_holds()  # the first VOIBBS reset
        for secret in ("fido/binkd.cfg", "fido/crashmail.prefs", "VOIBBS.KEY"):
            assert stat.S_IMODE(os.stat(os.path.join(bbs, secret)).st_mode) == 0o600
        # The callers' games of the month so far; a caller's drop file.
        write_high_scores(bbs, HighScores("07/01/26", table=TABLES[name]))
        write_door_sys(os.path.join(bbs, "drop"))
        # The league utility's own check finds nothing that would stop a night.
        check = subprocess.run([os.path.join(SCRIPTS, "VOIBBS"), "check"], cwd=bbs,
                               env=dict(os.environ, PATH=SCRIPTS + ":/usr/bin:/bin"),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=TIMEOUT)
        assert check.returncode == 0, check.stdout + check.stderr
        # The installed packers, off PATH, in the package's own directory.
        assert "OK    PKZIP found: %s/lib/vekoil/PKZIP\n" % os.path.dirname(SCRIPTS) in check.stdout
    # Each link has a password and a league key of its own, the same at both ends.
    for links in ({name: binkd_nodes(league, name) for name in BBSS},
                  {name: league_keys(league, name) for name in BBSS}):
        assert links["host"]["1:100/2"] == links["node2"]["1:100/1"]
        assert links["host"]["1:100/3"] == links["node3"]["1:100/1"]
        assert links["host"]["1:100/2"] != links["host"]["1:100/3"]

    # ---- Night 1 ----
    out = night(league, JULY_12)
    # Each part in its order; while a part waits it only polls (a node) and
    # tosses (for a file that came before its message).
    host = steps(out["host"])
    assert host[-7:] == ["toss", "VOIBBS daily", "VOIBBS dailyhost", web_step(league, "host"),
                         "scan", "poll", "host part done"], out["host"]
    assert set(host[1:-7]) <= {"toss"}, out["host"]
    for name in ("node2", "node3"):
        node = steps(out[name])
        # An earlier night's mail comes in (a poll, a toss) before tonight's begins.
        assert node[1:6] == ["poll", "toss", "VOIBBS daily", "scan", "poll"], out[name]
        assert node[-4:] == ["toss", "VOIBBS incoming", web_step(league, name),
                             "node part done"], out[name]
        assert set(node[6:-4]) <= {"poll", "toss"}, out[name]
    assert "Sending 11002.VO to 1:100/1 with Crash Status" in out["node2"]
    assert "Sending 11003.VO to 1:100/1 with Hold Status" in out["node3"]
    # The host never calls its hold downlink: node3's mail goes in node3's own polls.
    # (node2's crash mail goes when the host calls, or with node2's poll if sooner.)
    assert "call to 1:100/3@" not in binkd_log(league, "host")
    assert "rcvd: NODE3.VO" in binkd_log(league, "node3")
    # Each node's message reaches the hub in a packet named after the node: two
    # nodes that poll in the same second never send two packets of one name.
    for number in (2, 3):
        assert re.search(r"rcvd: %04x[0-9a-f]{4}\.pkt" % number, binkd_log(league, "host")), number

    entries = {(e.name, BBSS[name]): e for name, table in TABLES.items() for e in table}
    ranked = sorted(((n, b, e) for (n, b), e in entries.items()), key=lambda t: -t[2].total_money)
    expected = [(n, b, e.total_money) for n, b, e in ranked]
    for name in BBSS:
        assert standings(league, name) == expected, name
        assert scores(league, name).date == "07/12/26"
    # Every message came with its sender's proof, whose serial each end keeps.
    with open(os.path.join(league, "host", "LINKSEQ.TXT")) as f:
        taken = sorted(line.split()[:2] for line in f if line.startswith("taken "))
    assert taken == [["taken", "1:100/2"], ["taken", "1:100/3"]]
    rows, shown, screen = door_rows(league, JULY_12, ranked)
    assert rows == shown, screen
    assert "Last updated on 07/12/26 AT 01:3" in screen[1]
    assert web_standings(league) == [(str(place), proper(n), LEAGUE[b - 1][0], commas(e.total_money))
                                     for place, (n, b, e) in enumerate(ranked, 1)]

    # ---- Night 2: a newcomer on node3 leads the league ----
    table = read_high_scores(os.path.join(league, "node3"))
    table.table = [NEWCOMER] + table.table
    write_high_scores(os.path.join(league, "node3"), table)
    night(league, JULY_13)
    ranked = [(NEWCOMER.name, 3, NEWCOMER)] + ranked
    expected = [(n, b, e.total_money) for n, b, e in ranked]
    for name in BBSS:
        assert standings(league, name) == expected, name
        assert scores(league, name).date == "07/13/26"
        assert scores(league, name).sum_holds()
    rows, shown, screen = door_rows(league, JULY_13, ranked)
    assert rows == shown, screen
    assert web_standings(league)[0] == ("1", "Nora Newcomer", "Derrick Den", "99,000")
    assert len(web_standings(league)) == len(ranked)
    # Every message has been taken: nothing waits in a netmail or inbound directory.
    for name in BBSS:
        fido = os.path.join(league, name, "fido")
        assert [m for m in os.listdir(os.path.join(fido, "netmail")) if m != "1.msg"] == [], name
        assert os.listdir(os.path.join(fido, "inbound")) == [], name


@pytest.fixture
def short_dir():
    root = tempfile.mkdtemp(prefix="vx")
    yield pathlib.Path(root)
    shutil.rmtree(root, ignore_errors=True)


@pytest.mark.parametrize("args, message", [
    (["--ports", "1,2"], "three port numbers"),
    (["--ports", "1,2,70000"], "no port: 70000"),
    ([], "at most 47 characters"),
    ([], "letters, digits"),
    ([], "is not empty"),
])
def test_example_league_refuses_what_would_not_work(args, message, short_dir):
    tmp_path = short_dir
    target = {"at most 47 characters": tmp_path / ("x" * 60),
              "letters, digits": tmp_path / "my league"}.get(message, tmp_path / "league")
    if message == "is not empty":
        target.mkdir()
        (target / "VEKOIL.CFG").write_text("the sysop's own\n")
    run = subprocess.run([os.path.join(SCRIPTS, "vekoil-example-league"), *args, str(target)],
                         env=script_env(), capture_output=True, text=True, timeout=TIMEOUT)
    assert run.returncode == 2 and message in run.stderr, run.stderr
    assert os.listdir(target) == ["VEKOIL.CFG"] if message == "is not empty" else \
        not target.exists()


def test_league_night_units_verify(installed):
    """The units as installed, the prefix's bin/ in the service's command,
    pass systemd's own check without a word."""
    units = os.path.join(installed, "lib", "systemd", "system")
    with open(os.path.join(units, "vekoil-league.service")) as f:
        assert "ExecStart=%s/bin/vekoil-league-night " % installed in f.read()
    # The service's Documentation= page is looked up where the prefix put it.
    env = dict(os.environ, MANPATH=os.path.join(installed, "share", "man"))
    run = subprocess.run([program("systemd-analyze"), "verify", "vekoil-league.service",
                          "vekoil-league.timer"], cwd=units, capture_output=True, text=True,
                         timeout=TIMEOUT, env=env)
    assert (run.returncode, run.stdout, run.stderr) == (0, "", "")


@pytest.mark.parametrize("script, args, code", [
    ("vekoil-league-night", ["--help"], 0), ("vekoil-league-night", ["--version"], 0),
    ("vekoil-league-night", [], 4), ("vekoil-league-night", ["hub", "."], 4),
    ("vekoil-example-league", ["--help"], 0), ("vekoil-example-league", ["--version"], 0),
    ("vekoil-example-league", [], 2),
])
def test_script_arguments(script, args, code, short_dir):
    """Usage on standard output for --help, on standard error for wrong
    arguments; nothing written either way."""
    run = subprocess.run([os.path.join(SCRIPTS, script), *args], cwd=short_dir,
                         env=script_env(), capture_output=True, text=True, timeout=TIMEOUT)
    assert run.returncode == code, run.stderr
    usage = "Usage: " + script
    assert (usage in run.stdout) == (args == ["--help"])
    assert (usage in run.stderr) == (code != 0)
    assert os.listdir(short_dir) == []


SCAN_5 = '# the sysop\'s scan\nVEKOIL_SCAN="exit 5"\n'


@pytest.mark.parametrize("role, bbs, settings, conf, hiscores, code, message, last", [
    # What would stop the night stops it before the first job: VOIBBS check's
    # FAIL lines on standard error.
    ("node", "node2", {}, None, False, 4, "FAIL  High Score File HISCORE.DAT not found!",
     "node part of the league night"),
    # A mailer command that fails stops it (exit code 3); the setting from
    # league-night.conf, and the environment's over it.
    ("node", "node2", {}, SCAN_5, True, 3, "scan ended with exit code 5: exit 5", "scan"),
    ("node", "node2", {"VEKOIL_SCAN": "exit 7"}, SCAN_5, True, 3,
     "scan ended with exit code 7: exit 7", "scan"),
    # The host never answers: the node's part ends all the same, and says what did not come.
    ("node", "node3", {}, None, True, 1, "in vain for: the host's league file (*.VO)",
     "node part done"),
    # No node's file came: the host ranks what it has, and names the missing.
    ("host", "host", {}, None, True, 1, "in vain for: 11002.VO 11003.VO", "host part done"),
])
def test_night_part_failures_reach_the_scheduler(role, bbs, settings, conf, hiscores, code,
                                                 message, last, short_dir):
    league = str(short_dir / "league")
    laid = lay_out(league, [free_port() for _ in BBSS], VEKOIL_VOIBBS=voibbs_command(JULY_12))
    assert laid.returncode == 0, laid.stderr
    if hiscores:
        write_high_scores(os.path.join(league, bbs), HighScores("07/01/26", table=TABLES[bbs]))
    elif role == "node" and code == 4:
        os.remove(os.path.join(league, bbs, "HISCORE.DAT"))  # the door's file gone
    if conf:
        with open(os.path.join(league, bbs, "league-night.conf"), "a") as f:
            f.write(conf)
    env = script_env(VEKOIL_VOIBBS=voibbs_command(JULY_12), VEKOIL_WAIT="0",
                     VEKOIL_POLL_EVERY="0", **settings)
    run = subprocess.run([os.path.join(SCRIPTS, "vekoil-league-night"), role,
                          os.path.join(league, bbs)], env=env, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=TIMEOUT)
    assert run.returncode == code, run.stdout + run.stderr
    assert message in run.stderr, run.stderr
    assert steps(run.stdout)[-1].startswith(last), run.stdout


def test_the_first_night_needs_no_game_played(example, installed):
    """Laid out and nothing else: every BBS's first night ends with 0, the empty HISCORE.DAT
    the script wrote in the door's format sent as it is. Traced, every system call of the
    night's programs (the script, the league utility and its packers, binkd, crashmail) is
    inside the installed vekoil-league.service's SystemCallFilter= and every socket inside
    its RestrictAddressFamilies= (systemd does not run as init here, so its sandbox itself is
    not applied)."""
    league, laid_out = example
    assert "the first night needs none" in laid_out
    for name in BBSS:
        scores_file = read_high_scores(os.path.join(league, name))
        assert all(e.name == "ZZZ" for e in scores_file.table), name
    traced = shutil.which("strace") and shutil.which("systemd-analyze")
    traces = os.path.join(os.path.dirname(league), "traces")
    os.mkdir(traces)
    night(league, JULY_12, traced=traces if traced else None)
    for name in BBSS:
        assert scores(league, name).sum_holds(), name
    if not traced:
        return
    unit = {}
    with open(os.path.join(installed, "lib/systemd/system/vekoil-league.service")) as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.strip().split("=", 1)
                unit.setdefault(key, []).append(value)
    allowed = filter_calls(unit["SystemCallFilter"])
    for name in BBSS:
        calls, families = traced_calls(os.path.join(traces, name + ".trace"))
        assert {"execve", "socket", "connect"} <= calls, name
        assert calls - allowed == set(), name
        assert families <= set(unit["RestrictAddressFamilies"][0].split()), (name, families)


def created_modes(trace, under):
    """Every file and directory made under `under` in an `strace -f` log of the
    openat/mkdir/umask/clone calls: (path, the mode it was born with)."""
    calls, pending, parent = [], {}, {}
    for line in open(trace, encoding="utf-8", errors="replace"):
        m = re.match(r"(\d+)\s+(.*)", line)
        if not m:
            continue
        pid, call = int(m.group(1)), m.group(2)
        if call.startswith("<... "):
            call = pending.pop(pid, "") + call.split("resumed>", 1)[-1]
        elif call.endswith("<unfinished ...>"):
            pending[pid] = call[:-len("<unfinished ...>")]
            continue
        calls.append((pid, call))
        found = re.match(r"(?:clone3?|fork|vfork)\(.*\)\s+=\s+(\d+)", call)
        if found:
            parent[int(found.group(1))] = pid
    # A child's first calls may come before its parent's clone returns: a process
    # takes its parent's umask when first seen.
    umasks, made = {}, []

    def umask_of(pid):
        if pid not in umasks:
            umasks[pid] = umask_of(parent[pid]) if pid in parent else 0o022
        return umasks[pid]
    for pid, call in calls:
        mask = umask_of(pid)
        found = re.match(r"umask\((\d+)\)", call)
        if found:
            umasks[pid] = int(found.group(1), 8)
            continue
        found = re.match(r'openat\(\w+, "([^"]+)", ([A-Z_|]+)(?:, (0\d+))?\)\s+=\s+\d+', call)
        if found and "O_CREAT" in found.group(2):
            made.append((found.group(1), int(found.group(3), 8) & ~mask))
            continue
        found = re.match(r'mkdir(?:at\(\w+,)?\(?\s*"([^"]+)", (0\d+)\)\s+=\s+0', call)
        if found:
            made.append((found.group(1), int(found.group(2), 8) & ~mask))
    # mkdir -p makes the components relative to the one before.
    return [(p, mode) for p, mode in made if p.startswith(under) or not p.startswith("/")]


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
def test_every_file_of_the_example_is_the_sysops_only_from_its_creation(short_dir):
    league = str(short_dir / "league")
    trace = str(short_dir / "trace")
    ports = [free_port() for _ in BBSS]
    run = subprocess.run(
        ["strace", "-f", "-qq", "-o", trace, "-e", "trace=openat,mkdir,mkdirat,umask,clone,"
         "clone3,fork,vfork", "sh", "-c", 'umask 022; exec "$@"', "sh",
         os.path.join(SCRIPTS, "vekoil-example-league"), "--ports", ",".join(map(str, ports)),
         league], env=script_env(VEKOIL_VOIBBS=voibbs_command("2026-07-11 23:00:00")),
        capture_output=True, text=True, timeout=TIMEOUT)
    assert run.returncode == 0, run.stdout + run.stderr
    made = created_modes(trace, league)
    names = {os.path.basename(p) for p, _mode in made}
    assert {"binkd.cfg.new", "crashmail.prefs.new", "HISCORE.DAT", "MASTIBBS.DAT", "league",
            "node2"} <= names, names
    assert any(n.startswith(".VOIBBS.DAT.") for n in names), names
    opened = [(p, oct(mode)) for p, mode in made if mode & 0o077]
    assert opened == []
    for dirpath, dirs, files in os.walk(league):
        for name in dirs + files:
            assert stat.S_IMODE(os.lstat(os.path.join(dirpath, name)).st_mode) & 0o077 == 0, name


def test_example_league_refuses_a_directory_of_another_user(short_dir):
    theirs = short_dir / "theirs"
    theirs.mkdir()
    os.chown(theirs, 65534, 65534)
    link = short_dir / "link"
    os.symlink(theirs, link)
    for target in (theirs, link):
        run = subprocess.run([os.path.join(SCRIPTS, "vekoil-example-league"), str(target)],
                             env=script_env(), capture_output=True, text=True, timeout=TIMEOUT)
        assert run.returncode == 2 and "is not yours" in run.stderr, run.stderr
    assert os.listdir(theirs) == []
