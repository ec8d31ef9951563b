"""The example league's nights with faults put in between, over real binkd and
crashmail on 127.0.0.1 (vekoil-league-night as installed, the league utility
under faketime on each night's date): a table of nights, each with what was
done to it and what every part ended with, then VOIBBS status after a node
that sent nothing for two nights. Below, the night script's settings and
mailer commands that go wrong, each on a league of its own.
"""

import os
import signal
import subprocess
import time

import pytest

import league_fixture as lf
import example_league as el
from records_fixture import Entry, HighScores, read_high_scores, write_high_scores
from example_league import (BBSS, TABLES, example, installed, lay_out,  # noqa: F401
                            night_report, script_env, scores, short_dir, standings,
                            voibbs_command)
from fido_chain import free_port

TIMEOUT = 90
# Each night's newcomer on node3 (so every night's standings differ), by date.
NIGHTS = ["2026-07-%02d 01:30:00" % day for day in range(12, 23)]


def newcomer(day):
    return Entry("NEW%02d MINER" % day, "07/%02d/26" % day, 1, 1, 40000 + day * 1000)


def part(league, name, when, bbs_dir=None, **settings):
    """One BBS's part started (in a session of its own); `bbs_dir` the DIR
    given, the BBS's directory unless set."""
    env = script_env(**dict(dict(VEKOIL_VOIBBS=voibbs_command(when), VEKOIL_POLL_EVERY="1",
                                 VEKOIL_WAIT="40"), **settings))
    return subprocess.Popen(
        [os.path.join(el.SCRIPTS, "vekoil-league-night"), "host" if name == "host" else "node",
         bbs_dir or os.path.join(league, name)], env=env, stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)


def finish(parts):
    """The parts' (exit code, stdout, stderr) by BBS."""
    ended = {}
    try:
        for name, p in parts.items():
            out, err = p.communicate(timeout=TIMEOUT)
            ended[name] = (p.returncode, out, err)
    finally:
        for p in parts.values():
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGKILL)
                p.communicate()
    return ended


def report(league, ended):
    return night_report(league, {n: "exit %s\n%s%s" % e for n, e in ended.items()})


def add_player(league, day):
    bbs = os.path.join(league, "node3")
    table = read_high_scores(bbs)
    table.table = sorted([newcomer(day)] + table.table, key=lambda e: -e.total_money)[:10]
    write_high_scores(bbs, table)


def date_of(league, name):
    return scores(league, name).date


def voibbs(league, name, *args):
    return subprocess.run([os.path.join(el.SCRIPTS, "VOIBBS"), *args],
                          cwd=os.path.join(league, name), capture_output=True, text=True,
                          env=dict(os.environ, PATH=el.SCRIPTS + ":/usr/bin:/bin"),
                          stdin=subprocess.DEVNULL, timeout=TIMEOUT)


def test_nights_with_faults_add_up(example, capsys):
    league, _ = example
    for name in BBSS:
        write_high_scores(os.path.join(league, name), HighScores("07/01/26", table=TABLES[name]))
    rows = []

    def row(night, fault, ended, shown):
        codes = " ".join("%s %s" % (n, ended[n][0]) if n in ended else "%s -" % n for n in BBSS)
        rows.append("%-5s %-68s %-24s %s" % (night, fault, codes, shown))

    def dates():
        return " ".join("%s %s" % (n, date_of(league, n)[:5]) for n in BBSS)

    def all_parts(when, skip=(), dirs=None, host_wait="40"):
        return finish({n: part(league, n, when, (dirs or {}).get(n),
                               **({"VEKOIL_WAIT": host_wait} if n == "host" else {}))
                       for n in BBSS if n not in skip})

    # ---- 12th: a clean night ----
    add_player(league, 12)
    ended = all_parts(NIGHTS[0])
    assert all(e[0] == 0 for e in ended.values()), report(league, ended)
    assert standings(league, "node2") == standings(league, "host") == standings(league, "node3")
    row("12th", "clean", ended, dates())

    # ---- 13th: node2 gives up before the host runs (its file comes after);
    # a stray archive from 1:100/9, not the hub, waits on node3 ----
    add_player(league, 13)
    node3 = os.path.join(league, "node3", "fido")
    stray = os.path.join(node3, "netmail", "77.msg")
    message = bytearray(lf.league_message("1:100/3", "1:100/9", "/x/OUTZIP/11009.VO"))
    message[186:188] = (0x0011).to_bytes(2, "little")  # as tossed in: Private, File attached
    with open(stray, "wb") as f:
        f.write(bytes(message))
    with open(os.path.join(node3, "inbound", "11009.VO"), "wb") as f:
        f.write(b"PK\5\6" + bytes(18))
    early = finish({"node2": part(league, "node2", NIGHTS[1], VEKOIL_WAIT="0")})
    assert early["node2"][0] == 1, report(league, early)
    assert "in vain for: the host's league file" in early["node2"][2]
    ended = all_parts(NIGHTS[1], skip=("node2",))
    ended["node2"] = early["node2"]
    assert ended["host"][0] == 0 and ended["node3"][0] == 0, report(league, ended)
    # node2 keeps the 12th's; node3 waited for the hub's file, not the stray one.
    assert date_of(league, "node2") == "07/12/26"
    assert standings(league, "node3") == standings(league, "host")
    assert os.path.exists(stray)
    row("13th", "node2 late (gives up first); stray 11009.VO from 1:100/9 on node3",
        ended, dates())

    # ---- 14th: node2 catches up; ROUTE.CFG with a byte-order mark, CR line ends ----
    add_player(league, 14)
    route = os.path.join(league, "host", "ROUTE.CFG")
    with open(route, "wb") as f:
        f.write(b"\xef\xbb\xbf; downlinks\r1:100/2;NODE2;C\r1:100/3;NODE3;H\r")
    ended = all_parts(NIGHTS[2])
    assert all(e[0] == 0 for e in ended.values()), report(league, ended)
    for name in BBSS:
        assert date_of(league, name) == "07/14/26", report(league, ended)
        assert standings(league, name) == standings(league, "host"), name
    assert ("NEW14 MINER", 3, newcomer(14).total_money) in standings(league, "node2")
    row("14th", "ROUTE.CFG: byte-order mark, CR-only line ends", ended, dates())

    # ---- 15th: every DIR holds $(...), backticks, a quote and a backslash ----
    add_player(league, 15)
    weird = {}
    for name in BBSS:
        link = os.path.join(league, 'd$(touch PWNED)`touch PWNED`"q\\%s' % name)
        os.symlink(os.path.join(league, name), link)
        weird[name] = link
    ended = all_parts(NIGHTS[3], dirs=weird)
    assert all(e[0] == 0 for e in ended.values()), report(league, ended)
    made = [os.path.join(at, f) for at, _, files in os.walk(league) for f in files
            if f == "PWNED"]
    assert made == [] and not os.path.exists("PWNED")
    for name in BBSS:
        assert date_of(league, name) == "07/15/26", name
        assert "syntax error" not in ended[name][2]
        os.unlink(weird[name])
    row("15th", "DIR d$(touch PWNED)`touch PWNED`\"q\\<bbs>", ended, dates())

    # ---- 16th: the host's part killed (-9, its whole session) inside
    # DAILYHOST, after the nodes' archives were taken; run again ----
    add_player(league, 16)
    host = os.path.join(league, "host")
    killer = os.path.join(host, "PKZIP.BAT")
    with open(killer, "w") as f:
        f.write('/usr/bin/kill -9 -- "-$(cat %s/host.pgid)"\nsleep 30\n' % league)
    nodes = {n: part(league, n, NIGHTS[4]) for n in ("node2", "node3")}
    first = part(league, "host", NIGHTS[4])
    with open(os.path.join(league, "host.pgid"), "w") as f:
        f.write(str(first.pid))
    killed = finish({"host": first})
    assert killed["host"][0] == -9, report(league, killed)
    assert "VOIBBS dailyhost" in killed["host"][1]
    os.unlink(killer)
    # Run again without a second's wait: what the killed run took counts.
    ended = finish({"host": part(league, "host", NIGHTS[4], VEKOIL_WAIT="0")})
    ended.update(finish(nodes))
    assert all(e[0] == 0 for e in ended.values()), report(league, ended)
    for name in BBSS:
        assert date_of(league, name) == "07/16/26", name
        assert standings(league, name) == standings(league, "host"), name
    players = {(e[0], e[1]) for e in standings(league, "host")}
    assert {("NED NODE", 2), ("NEW16 MINER", 3), ("ALICE ADAMS", 1)} <= players
    row("16th", "host killed -9 in DAILYHOST, run again with VEKOIL_WAIT=0", ended, dates())
    # The host's part once more that night (as after a kill that came once
    # DAILYHOST had ended): it waits for nothing and counts no further night.
    again = finish({"host": part(league, "host", NIGHTS[4], VEKOIL_WAIT="0")})
    assert again["host"][0] == 0, report(league, again)

    # ---- 17th and 18th: node3 sends nothing ----
    for day, when in ((17, NIGHTS[5]), (18, NIGHTS[6])):
        ended = all_parts(when, skip=("node3",), host_wait="3")
        assert ended["host"][0] == 1 and "in vain for: 11003.VO" in ended["host"][2]
        assert ended["node2"][0] == 0, report(league, ended)
        row("%dth" % day, "node3 sends nothing", ended, dates())

    status = voibbs(league, "host", "status")
    assert status.returncode == 0, status.stderr
    lines = status.stdout.splitlines()
    assert lines[0] == "Host 1:100/1: 3 BBSs in MASTIBBS.DAT"
    by_number = {line.split()[0]: line for line in lines[2:]}
    assert "Vek Central" in by_number["1"] and "07/18/26 01:30" in by_number["1"]
    assert by_number["1"].endswith("0 nights (this host)")
    assert "1:100/2" in by_number["2"] and "07/18/26 01:3" in by_number["2"]
    assert by_number["2"].endswith(" 0 nights")
    assert "Derrick Den" in by_number["3"] and "1:100/3" in by_number["3"]
    assert "07/16/26 01:3" in by_number["3"] and by_number["3"].endswith(" 2 nights")
    node = voibbs(league, "node2", "status")
    assert node.returncode == 0, node.stderr
    assert node.stdout.startswith(
        "Node 1:100/2, hub 1:100/1: last league file from the hub taken 07/18/26 01:3")
    assert node.stdout.rstrip().endswith(", 0 nights since")
    quiet = voibbs(league, "node3", "status")
    assert "taken 07/16/26 01:3" in quiet.stdout and "0 nights since" in quiet.stdout

    # ---- 19th: node3 a third night without: the host's part logs it ----
    ended = all_parts(NIGHTS[7], skip=("node3",), host_wait="1")
    assert "BBS 3 (Derrick Den, 1:100/3) has sent no daily score file for 3 nights in a row" \
        in ended["host"][1], report(league, ended)
    row("19th", "node3 sends nothing (third night)", ended, dates())

    # ---- 20th: node3 (hold) gives up before the host runs: the host's file
    # waits at the host until node3's next poll; the 21st node3 catches up ----
    add_player(league, 20)
    early = finish({"node3": part(league, "node3", NIGHTS[8], VEKOIL_WAIT="0")})
    assert early["node3"][0] == 1, report(league, early)
    ended = all_parts(NIGHTS[8], skip=("node3",))
    ended["node3"] = early["node3"]
    assert ended["host"][0] == 0 and ended["node2"][0] == 0, report(league, ended)
    # It took what waited for it at the host from the nights it missed, the
    # newest last; the 20th's comes after it gave up.
    assert date_of(league, "node3") == "07/19/26"
    row("20th", "node3 (hold) late: gives up before the host runs", ended, dates())
    add_player(league, 21)
    ended = all_parts(NIGHTS[9])
    assert all(e[0] == 0 for e in ended.values()), report(league, ended)
    for name in BBSS:
        assert date_of(league, name) == "07/21/26", name
        assert standings(league, name) == standings(league, "host"), name
    row("21st", "node3 catches up (the 20th's file comes in its first poll)", ended, dates())

    # ---- 22nd: the host's scan meets a session with node3 under way (binkd's
    # busy flag for 1:100/3 in the outbound, gone two seconds after the scan):
    # the league file for node3 still leaves that night ----
    add_player(league, 22)
    fido = os.path.join(league, "host", "fido")
    busy = os.path.join(fido, "outbound", "00640003.bsy")
    once = os.path.join(league, "busy-once")
    # The flag stands through the first scan (however long it takes) and goes 2 s after.
    scan = ('if [ -e %s ]; then crashmail SETTINGS %s/crashmail.prefs SCAN; else '
            ': > %s; : > %s; crashmail SETTINGS %s/crashmail.prefs SCAN; code=$?; '
            '(sleep 2; rm -f %s) >/dev/null 2>&1 & exit $code; fi'
            % (once, fido, once, busy, fido, busy))
    nodes = {n: part(league, n, NIGHTS[10]) for n in ("node2", "node3")}
    nodes["host"] = part(league, "host", NIGHTS[10], VEKOIL_SCAN=scan)
    ended = finish(nodes)
    assert all(e[0] == 0 for e in ended.values()), report(league, ended)
    assert "a link was busy; scanning again" in ended["host"][1], report(league, ended)
    for name in BBSS:
        assert date_of(league, name) == "07/22/26", name
    row("22nd", "host's scan while node3's session is under way", ended, dates())

    with capsys.disabled():
        print("\n" + "\n".join(rows))
        print(status.stdout + node.stdout)


# ---- The night script's settings and mailer commands ----

def laid_out(short_dir):
    league = str(short_dir / "league")
    laid = lay_out(league, [free_port() for _ in BBSS], VEKOIL_VOIBBS=voibbs_command(NIGHTS[0]))
    assert laid.returncode == 0, laid.stderr
    for name in BBSS:
        write_high_scores(os.path.join(league, name), HighScores("07/01/26", table=TABLES[name]))
    return league


def without(programs, short_dir):
    """A PATH directory holding every program of /usr/bin but `programs`."""
    bin_dir = short_dir / "bin"
    bin_dir.mkdir()
    for entry in os.listdir("/usr/bin"):
        if entry not in programs:
            os.symlink(os.path.join("/usr/bin", entry), bin_dir / entry)
    return str(bin_dir)


@pytest.mark.parametrize("role, settings, conf_mode, code, message", [
    # A poll that hangs ends at its bound, with the exit code of the bound.
    ("node", {"VEKOIL_POLL": "sleep 40", "VEKOIL_MAILER_TIMEOUT": "2"}, None, 3,
     "poll timed out after 2s (exit code 124): sleep 40"),
    # A mailer program that is not there fails the part at once, named.
    ("node", {"VEKOIL_POLL": "binkd-not-here -p"}, None, 3,
     "poll could not be run (exit code 127): binkd-not-here -p"),
    ("host", {"PATH": "no-crashmail"}, None, 3, "crashmail: not found"),
    # A scan that fails with 1 is no late mail.
    ("node", {"VEKOIL_SCAN": "exit 1"}, None, 3, "scan ended with exit code 1: exit 1"),
    # Settings others may write are not read; neither are wrong numbers.
    ("node", {}, 0o664, 4, "group or others may write it (mode 664): not read"),
    ("node", {"VEKOIL_MAILER_TIMEOUT": "1m"}, None, 4, "VEKOIL_MAILER_TIMEOUT is a number"),
    ("node", {"VEKOIL_POLL_EVERY": "0"}, None, 4, "VEKOIL_POLL_EVERY must be above 0"),
])
def test_mailer_commands_and_settings_fail_at_once(role, settings, conf_mode, code, message,
                                                   short_dir):
    league = laid_out(short_dir)
    bbs = os.path.join(league, "host" if role == "host" else "node2")
    if conf_mode is not None:
        os.chmod(os.path.join(bbs, "league-night.conf"), conf_mode)
    if settings.get("PATH") == "no-crashmail":
        settings = dict(settings, PATH=without({"crashmail"}, short_dir) + ":" + el.BUILD)
    started = time.monotonic()
    run = subprocess.run(
        [os.path.join(el.SCRIPTS, "vekoil-league-night"), role, bbs],
        env=dict(script_env(VEKOIL_VOIBBS=voibbs_command(NIGHTS[0]), VEKOIL_POLL_EVERY="1",
                            VEKOIL_WAIT="600"), **settings),
        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=TIMEOUT)
    assert (run.returncode, message in run.stderr) == (code, True), run.stdout + run.stderr
    # Nothing waited for the night's mail (VEKOIL_WAIT is 600 s).
    assert time.monotonic() - started < 60


def test_lock_is_not_left_to_what_a_command_leaves_running(short_dir):
    league = laid_out(short_dir)
    bbs = os.path.join(league, "node2")
    pids = str(short_dir / "left-running")
    env = script_env(VEKOIL_VOIBBS=voibbs_command(NIGHTS[0]), VEKOIL_WAIT="0",
                     VEKOIL_POLL_EVERY="1",
                     VEKOIL_SCAN="sleep 20 >/dev/null 2>&1 & echo $! >>'%s'" % pids)
    try:
        for _ in range(2):
            run = subprocess.run([os.path.join(el.SCRIPTS, "vekoil-league-night"), "node", bbs],
                                 env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, timeout=TIMEOUT)
            assert run.returncode == 1, run.stdout + run.stderr
            assert "another league night is running" not in run.stderr
    finally:
        with open(pids) as f:
            for pid in f.read().split():
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass


def test_routes_and_tonight_answer_the_script(short_dir):
    league = laid_out(short_dir)
    with open(os.path.join(league, "host", "ROUTE.CFG"), "wb") as f:
        f.write(b"\xef\xbb\xbf1:100/2;NODE2;C\r1:100/3;Node 3;H")
    routes = voibbs(league, "host", "ROUTES")
    assert routes.stdout.splitlines() == ["own 1:100/1", "hub 1:100/1",
                                          "downlink 1:100/2 crash NODE2.VO",
                                          "downlink 1:100/3 hold Node 3.VO"]
    tonight = voibbs(league, "host", "Tonight")
    assert (tonight.returncode, tonight.stdout.splitlines()) == (
        1, ["missing 1:100/2 11002.VO", "missing 1:100/3 11003.VO"])
    node = voibbs(league, "node3", "routes")
    assert node.stdout.splitlines() == ["own 1:100/3", "hub 1:100/1"]
    with open(os.path.join(league, "host", "ROUTE.CFG"), "w") as f:
        f.write("1:100/2;../x;C\n")
    bad = voibbs(league, "host", "routes")
    assert (bad.returncode, bad.stdout) == (1, "")
    assert "ROUTE.CFG line 1" in bad.stderr
    # Nor is it mail missing.
    bad = voibbs(league, "host", "tonight")
    assert (bad.returncode, bad.stdout) == (2, "")
    assert "ROUTE.CFG line 1" in bad.stderr
    # The night script's host part refuses to start on it.
    run = subprocess.run([os.path.join(el.SCRIPTS, "vekoil-league-night"), "host",
                          os.path.join(league, "host")],
                         env=script_env(VEKOIL_VOIBBS=voibbs_command(NIGHTS[0])),
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=TIMEOUT)
    assert run.returncode == 4 and "VOIBBS routes ended with exit code 1" in run.stderr
