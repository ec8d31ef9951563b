"""The example league that the end-to-end tests of its nights share: this
build installed into a prefix of its own (the `installed` fixture, autouse
where it is imported), the league laid out by its vekoil-example-league on
free ports with each BBS's binkd answering (`example`), a night of the
three parts started together, and what the BBSs show after it (the door's
standings, the web page, the logs)."""

import os
import pathlib
import shlex
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor
from html.parser import HTMLParser
from types import SimpleNamespace

import pytest

import league_fixture as lf
from door_session import ordinal, proper
from fido_chain import free_port, program, stop
from league_door import bbs_row, entry_row, league_screen
from records_fixture import Entry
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


@pytest.fixture
def short_dir():
    root = tempfile.mkdtemp(prefix="vx")
    yield pathlib.Path(root)
    shutil.rmtree(root, ignore_errors=True)
