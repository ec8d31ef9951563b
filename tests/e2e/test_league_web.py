"""VOIBBS web DIR and VOIBBS standings on a league the host's own night made.

The host Vek Central (1:100/1, BBS 1) with three BBSs in its list and a
dozen players: four in its own HISCORE.DAT, four in each node's daily score
file (one named with <, & and code page 437 letters); VOIBBS daily and
VOIBBS dailyhost rank them into VOIBBS.DAT under faketime. The page is then
loaded from disk by Debian's headless Chromium: its DOM (--dump-dom, and the
DevTools protocol over a pipe) and screenshots at 1280x800 and 390x844.
"""

import json
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import urllib.request

import pytest

import league_fixture as lf
from browser import Browser, dump_dom
from records_fixture import Entry, HighScores, write_high_scores
from telnet_link import free_port, readme_recipe
from vekterm import binary, faketime_env, write_crlf

BUILD = os.path.dirname(binary("VOIBBS"))
TIMEOUT = 60
NIGHT = "2026-07-12 01:30:00"

LEAGUE = [("Vek Central", "Ann Host", "Springfield", "555-0101"),
          ("Oil Patch BBS", "Bob Node", "Shelbyville", "555-0202"),
          ("Derrick Den", "Cy Driller", "Ogdenville", "555-0303")]
HOSTILE = "<SCRIPT>ALERT(1)</SCRIPT>&\u00c4\u00c9\u00f1"  # 29 characters, all in code page 437

HOST_TABLE = [Entry("ALICE ADAMS", "07/11/26", 4, 9, 61000),
              Entry("HAL HOST", "07/02/26", 1, 2, 27000),
              Entry("IDA IRON", "07/05/26", 2, 5, 44000),
              Entry("JOE JACK", "07/06/26", 1, 1, 3000)]
NODE_ENTRIES = {
    2: [lf.Entry(2, "NED NODE", "07/10/26", 3, 7, 75000),
        lf.Entry(2, "OLGA OIL", "07/09/26", 2, 3, 30000),
        lf.Entry(2, "PETE PUMP", "07/08/26", 1, 2, 12000),
        lf.Entry(2, "QUINN QUARRY", "07/11/26", 2, 4, 52000)],
    3: [lf.Entry(3, "MAX MINER", "07/11/26", 2, 4, 48000),
        lf.Entry(3, HOSTILE, "07/03/26", 3, 6, 88000),
        lf.Entry(3, "RITA RIG", "07/04/26", 1, 1, 9000),
        lf.Entry(3, "SAM SHALE", "07/07/26", 2, 2, 21000)],
}


def shown(name):
    """A name as the door's league screens show it: letters a-z lowered, the
    first letter of each blank-separated word raised; other characters kept."""
    out, new_word = [], True
    for ch in "".join(c.lower() if "A" <= c <= "Z" else c for c in name):
        if new_word and "a" <= ch <= "z":
            ch, new_word = ch.upper(), False
        elif not new_word and ch == " ":
            new_word = True
        out.append(ch)
    return "".join(out)


def commas(n):
    return "{:,}".format(n)


def voibbs(root, *args, when=None):
    env = dict(os.environ, PATH=BUILD + ":" + os.environ.get("PATH", ""))
    if when:
        env = faketime_env(when, env)
    return subprocess.run([binary("VOIBBS"), *args], cwd=root, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT)


def snapshot(root, leave_out=()):
    found = {}
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(top, d) not in leave_out]
        for name in dirs + files:
            path = os.path.join(top, name)
            st = os.lstat(path)
            found[os.path.relpath(path, root)] = (st.st_size, st.st_mtime_ns)
    return found


@pytest.fixture(scope="module")
def host():
    """The host after its night: VOIBBS.DAT ranked by DAILYHOST from its own
    HISCORE.DAT and the nodes' daily score files."""
    root = tempfile.mkdtemp(prefix="vw")  # short: a subject holds the archive's whole path
    lf.league_dir(root, lf.voibbs_cfg_lines(root, bbs_name="Vek Central", own="1:100/1",
                                            hub="1:100/1"))
    lf.write(os.path.join(root, "MASTIBBS.DAT"), lf.bbs_list(LEAGUE))
    write_crlf(os.path.join(root, "ROUTE.CFG"), ["1:100/2;NODE2;C", "1:100/3;NODE3;H"])
    write_high_scores(root, HighScores("07/01/26", "ALICE ADAMS", 90000, "HAL HOST", 70000,
                                       table=HOST_TABLE))
    for number, entries in NODE_ENTRIES.items():
        lf.write(os.path.join(root, "INFILES", "OIL-%d.DAT" % number), lf.daily_file(entries))
    for job in ("daily", "dailyhost"):
        run = voibbs(root, job, when=NIGHT)
        assert run.returncode == 0, (job, run.stdout[-2000:], run.stderr[-2000:])
    yield root
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def web(host):
    path = os.path.join(host, "web")
    os.makedirs(path, exist_ok=True)
    yield path
    shutil.rmtree(path, ignore_errors=True)


def ranked(scores):
    """(place, Entry) of the used entries of VOIBBS.DAT, in its order."""
    return [(i, e) for i, e in enumerate(scores.entries, 1) if e.name and e.name != "ZZZ"]


def test_page_in_a_browser_shows_the_standings(host, web):
    scores = lf.read_score_file(os.path.join(host, "VOIBBS.DAT"))
    players = ranked(scores)
    assert len(players) == 12 and scores.sum_holds()
    assert {e.name for _, e in players} >= {HOSTILE, "ALICE ADAMS", "NED NODE"}
    assert scores.date == "07/12/26"

    before = snapshot(host, leave_out=[web])
    run = voibbs(host, "Web", "web")
    assert run.returncode == 0, run.stderr
    assert snapshot(host, leave_out=[web]) == before  # nothing written but the page's files
    assert sorted(os.listdir(web)) == ["index.html", "league.json"]
    page = os.path.join(web, "index.html")

    # The JSON agrees with VOIBBS.DAT entry by entry.
    with open(os.path.join(web, "league.json"), encoding="utf-8") as f:
        data = json.load(f)
    assert data["version"] == 1
    assert data["bbs"] == {"number": 1, "name": "Vek Central", "host": True}
    assert data["updated"] == {"date": scores.date, "time": scores.time}
    assert data["leaders"] == {"all_time": {"name": scores.all_time[0], "score": scores.all_time[1]},
                               "last_month": {"name": scores.last_month[0],
                                              "score": scores.last_month[1]}}
    assert [(p["place"], p["name"], p["bbs"], p["bbs_name"], p["last_played"], p["days_played"],
             p["games_played"], p["score"]) for p in data["standings"]] == [
        (place, e.name, e.number, LEAGUE[e.number - 1][0], e.date, e.days, e.games, e.score)
        for place, e in players]
    assert [p["shown_name"] for p in data["standings"]] == [shown(e.name) for _, e in players]
    assert [(b["number"], b["name"], b["sysop"], b["city"], b["total"]) for b in data["bbss"]] == [
        (n, name, sysop, city, sum(e.score for _, e in players if e.number == n))
        for n, (name, sysop, city, _) in enumerate(LEAGUE, 1)]
    assert [(p["place"], p["name"], p["score"]) for p in data["local"]["top_ten"]] == [
        (i, e.name, e.total_money) for i, e in enumerate(HOST_TABLE, 1)]
    # The host's league status from its night's record: every BBS of the
    # list, the host's own daily file taken tonight.
    assert [row["number"] for row in data["status"]] == [1, 2, 3]
    assert data["status"][0]["last_taken"].startswith(scores.date)
    assert data["status"][0]["nights_missing"] == 0

    # The DOM as Chromium builds it: the hostile name is text, and no script anywhere.
    dom = dump_dom(page)
    assert "&lt;Script&gt;alert(1)&lt;/script&gt;&amp;\u00c4\u00c9\u00f1" in dom
    assert "<script" not in dom.lower()

    expected_rows = [[str(place), shown(e.name), LEAGUE[e.number - 1][0], commas(e.score)]
                     for place, e in players]
    with Browser() as browser:
        for width, height, mobile in ((1280, 800, False), (390, 844, True)):
            browser.open(page, width, height, mobile)
            assert browser.evaluate("document.scripts.length") == 0
            # Place, player, BBS and score of every row (the columns a phone shows).
            rows = browser.evaluate(
                "[...document.querySelectorAll('#standings-table tbody tr')].map(r => "
                "[0, 1, 2, 6].map(i => r.cells[i].textContent))")
            assert rows == expected_rows, width
            text = browser.evaluate("document.body.innerText")
            assert "Last updated on 07/12/26 AT " + scores.time in text
            assert "All Time InterBBS Hi Scorer\n%s with $%s" % (
                scores.all_time[0], commas(scores.all_time[1])) in text
            assert "Last Months InterBBS Hi Scorer\n%s with $%s" % (
                scores.last_month[0], commas(scores.last_month[1])) in text
            assert shown(HOSTILE) in text
            # No horizontal scroll: the page is no wider than the window.
            widths = browser.evaluate(
                "[document.documentElement.scrollWidth, document.body.scrollWidth, "
                "window.innerWidth]")
            assert max(widths[:2]) <= widths[2] == width, widths
            for selector, colour in (("#standings-table", None),
                                     ("#top-players-chart", (0xb5, 0x65, 0x1d)),
                                     ("#bbs-totals-chart", (0x2f, 0x6f, 0x8f))):
                check_drawn(browser, selector, colour, width, height)


def check_drawn(browser, selector, colour, width, height):
    """The element, scrolled into view, fits the window and is drawn: its
    part of a screenshot holds text (dark pixels) and, for a chart, its bars."""
    box = browser.evaluate(
        "(() => { const e = document.querySelector(%r); e.scrollIntoView({block: 'start'});"
        " const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()"
        % selector)
    left, top, right, bottom = box
    assert 0 <= left < right <= width and right - left > 100, (selector, box)
    shot = browser.screenshot()
    assert shot.size == (width, height)
    crop = shot.crop((int(left), max(int(top), 0), int(right), min(int(bottom), height)))
    pixels = list(crop.getdata())
    assert len(pixels) > 1000, (selector, crop.size)
    dark = sum(1 for r, g, b in pixels if r + g + b < 200)
    assert dark > len(pixels) // 1000, (selector, dark, len(pixels))
    if colour:
        bars = sum(1 for p in pixels if all(abs(a - b) <= 12 for a, b in zip(p, colour)))
        assert bars > len(pixels) // 20, (selector, bars, len(pixels))


def test_standings_prints_the_same_ranking(host):
    scores = lf.read_score_file(os.path.join(host, "VOIBBS.DAT"))
    before = snapshot(host)
    run = voibbs(host, "STANDINGS")
    assert run.returncode == 0, run.stderr
    assert snapshot(host) == before
    lines = run.stdout.decode("utf-8").split("\n")
    assert lines[:4] == [
        "Vek Oil! InterBBS High Scores",
        "Last updated on %s AT %s" % (scores.date, scores.time),
        "All Time InterBBS Hi Scorer: %s with $%s" % (scores.all_time[0], commas(scores.all_time[1])),
        "Last Months InterBBS Hi Scorer: %s with $%s" % (scores.last_month[0],
                                                        commas(scores.last_month[1]))]
    table = [line.split() for line in lines[6:] if line]
    assert [(t[0], t[-1]) for t in table] == [(str(p), commas(e.score)) for p, e in ranked(scores)]
    for line, (place, e) in zip(lines[6:], ranked(scores)):
        assert line[7:].startswith(shown(e.name)) and LEAGUE[e.number - 1][0] in line, line


def damage_sum(data):
    """One entry's days played raised by 7: the stored sum no longer holds."""
    data = bytearray(data)
    data[89 + 42] = (data[89 + 42] + 7) % 256
    return bytes(data)


# (command line, the file changed and how, the line on standard error)
@pytest.mark.parametrize("args, damage, message", [
    (["web", "web"], lambda d: ("VOIBBS.DAT", damage_sum(d["VOIBBS.DAT"])),
     "VOIBBS.DAT is damaged: its integrity sum"),
    (["web", "web"], lambda d: ("VOIBBS.DAT", d["VOIBBS.DAT"][:4000]),
     "VOIBBS.DAT is damaged: 4000 bytes"),
    (["web", "web"], lambda d: ("VOIBBS.DAT", None), "VOIBBS.DAT not found"),
    (["web", "web"], lambda d: ("MASTIBBS.DAT", d["MASTIBBS.DAT"][:100]), "MASTIBBS.DAT is damaged"),
    (["web", "web"], lambda d: ("HISCORE.DAT", d["HISCORE.DAT"][:40]), "HISCORE.DAT is damaged"),
    (["web", "web"], lambda d: ("VOIBBS.CFG", None), "VOIBBS.CFG doesn't exist"),
    (["web", "nowhere"], lambda d: (None, None), "nowhere is no directory"),
    (["web"], lambda d: (None, None), "Usage:  VOIBBS web DIR"),
    (["standings"], lambda d: ("VOIBBS.DAT", damage_sum(d["VOIBBS.DAT"])),
     "integrity sum does not hold"),
])
def test_missing_or_damaged_files_leave_the_old_page(host, web, args, damage, message):
    assert voibbs(host, "web", "web").returncode == 0
    old = {name: open(os.path.join(web, name), "rb").read() for name in os.listdir(web)}
    names = ("VOIBBS.DAT", "MASTIBBS.DAT", "HISCORE.DAT", "VOIBBS.CFG")
    kept = {name: open(os.path.join(host, name), "rb").read() for name in names}
    name, data = damage(kept)
    try:
        if name and data is None:
            os.remove(os.path.join(host, name))
        elif name:
            lf.write(os.path.join(host, name), data)
        run = voibbs(host, *args)
        assert run.returncode == 1, run.stdout
        err = run.stderr.decode("utf-8").strip()
        assert len(err.split("\n")) == 1 and message in err, err
        assert run.stdout == b""
        assert {n: open(os.path.join(web, n), "rb").read() for n in os.listdir(web)} == old
    finally:
        for n, content in kept.items():
            lf.write(os.path.join(host, n), content)


def test_links_planted_at_the_pages_names_are_replaced_and_their_targets_kept(host, web):
    victim = os.path.join(host, "victim")
    lf.write(victim, b"keep me")
    try:
        for name in ("index.html", "league.json"):
            os.symlink(victim, os.path.join(web, name))
        assert voibbs(host, "web", "web").returncode == 0
        assert open(victim, "rb").read() == b"keep me"
        for name in ("index.html", "league.json"):
            assert not os.path.islink(os.path.join(web, name))
    finally:
        os.remove(victim)


def test_the_guides_recipe_serves_the_page(host, web):
    """The league guide's web server for a try, on a free port of 127.0.0.1,
    serves the page and the JSON as written."""
    assert voibbs(host, "web", "web").returncode == 0
    port = free_port()
    recipe = readme_recipe("python3 -m http.server")
    argv = shlex.split(recipe.replace("/srv/vekoil/web", web).replace("8080", str(port)))
    assert argv[argv.index("--bind") + 1] == "127.0.0.1"
    server = subprocess.Popen(["/usr/bin/python3"] + argv[1:], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        for name in ("index.html", "league.json"):
            deadline = time.monotonic() + TIMEOUT
            while True:
                try:
                    with urllib.request.urlopen("http://127.0.0.1:%d/%s" % (port, name),
                                                timeout=5) as answer:
                        served = answer.read()
                    break
                except OSError:
                    assert time.monotonic() < deadline, "the server did not answer"
                    time.sleep(0.1)
            with open(os.path.join(web, name), "rb") as f:
                assert served == f.read()
    finally:
        server.terminate()
        server.wait(timeout=10)
