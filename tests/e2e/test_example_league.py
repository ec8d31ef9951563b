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
import re
import shutil
import stat
import subprocess

import pytest

import example_league as el
import league_fixture as lf
from door_session import proper, write_door_sys
from example_league import (BBSS, JULY_12, JULY_13, LEAGUE, NEWCOMER, TABLES, TIMEOUT,  # noqa: F401
                            binkd_log, binkd_nodes, commas, door_rows, example, installed,
                            lay_out, league_keys, night, scores, script_env, short_dir,
                            standings, steps, voibbs_command, web_standings, web_step)
from fido_chain import free_port, program
from records_fixture import HighScores, read_high_scores, write_high_scores
from traced_calls import filter_calls, traced_calls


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
        check = subprocess.run([os.path.join(el.SCRIPTS, "VOIBBS"), "check"], cwd=bbs,
                               env=dict(os.environ, PATH=el.SCRIPTS + ":/usr/bin:/bin"),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=TIMEOUT)
        assert check.returncode == 0, check.stdout + check.stderr
        # The installed packers, off PATH, in the package's own directory.
        assert "OK    PKZIP found: %s/lib/vekoil/PKZIP\n" % os.path.dirname(el.SCRIPTS) in check.stdout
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
    run = subprocess.run([os.path.join(el.SCRIPTS, "vekoil-example-league"), *args, str(target)],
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
    run = subprocess.run([os.path.join(el.SCRIPTS, script), *args], cwd=short_dir,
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
                     VEKOIL_POLL_EVERY="1", **settings)
    run = subprocess.run([os.path.join(el.SCRIPTS, "vekoil-league-night"), role,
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
         os.path.join(el.SCRIPTS, "vekoil-example-league"), "--ports", ",".join(map(str, ports)),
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
        run = subprocess.run([os.path.join(el.SCRIPTS, "vekoil-example-league"), str(target)],
                             env=script_env(), capture_output=True, text=True, timeout=TIMEOUT)
        assert run.returncode == 2 and "is not yours" in run.stderr, run.stderr
    assert os.listdir(theirs) == []
