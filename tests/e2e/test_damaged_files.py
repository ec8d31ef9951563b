"""What a sysop's machine throws at the door's files: names in lower case, empty or
cut-short data files, directories and FIFOs where files should be. Every case runs the
real door for a caller (all cases at once, each in its own directory) and checks the
files it leaves behind."""

import functools
import os
import subprocess
import tempfile

import league_fixture as lf
from door_session import answer, log_lines, make_bbs, run_together, visit_and_leave
from league_door import PRESS_A_KEY, write_league
from records_fixture import (HEADER, PLAYER_SIZE, Entry, HighScores, Player, read_high_scores,
                             read_players, write_high_scores, write_players)
from vekterm import binary, write_crlf

DAY = "@2027-03-14 10:00:00"
TODAY = "03/14/27"
NEW_JANE = Player("JANE", "CALLER", TODAY, extra_days_left=3, games_left=5)
KNOWN_JANE = Player("JANE", "CALLER", "03/02/27", extra_days_left=1, games_left=2,
                    days_played=4, games_played=9, total_money=123456, days=[1, 2, 3, 4])


def path(root, *names):
    return os.path.join(root, *names)


def put(root, name, data):
    with open(path(root, name), "wb") as f:
        f.write(data)


def get(root, name):
    with open(path(root, name), "rb") as f:
        return f.read()


def visit(root, at_menu=None):
    return visit_and_leave(root, faketime=DAY, at_menu=at_menu)


def start_up_line(root, config="VEKOIL.CFG"):
    """Runs the door for a start-up that must fail at once: its one line, exit code 0."""
    proc = subprocess.run([binary("VEKOIL"), config], cwd=root, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10)
    assert proc.returncode == 0
    return proc.stdout.decode("utf-8").strip("\x07\r\n")


def set_config_line(root, number, value):
    with open(path(root, "VEKOIL.CFG"), "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")[:15]
    lines[number - 1] = value
    write_crlf(path(root, "VEKOIL.CFG"), lines)


def damage_lines(root):
    return [line for line in log_lines(root, 1) if "a new one was started" in line]


# --- OILUSER.DAT ------------------------------------------------------------------------

def players_whole_and_kept(root, kept_name, what, kept_check):
    assert read_players(root) == [HEADER, NEW_JANE]
    kept_check(path(root, kept_name))
    lines = damage_lines(root)
    assert len(lines) == 1 and lines[0].startswith(TODAY + " "), lines
    assert lines[0].endswith("OILUSER.DAT %s: kept as %s, a new one was started"
                             % (what, kept_name)), lines


def case_players_lower_case(root):
    write_players(root, [KNOWN_JANE], name="oiluser.dat")
    visit(root)
    assert read_players(root, name="oiluser.dat") == [HEADER, KNOWN_JANE]
    assert not os.path.exists(path(root, "OILUSER.DAT"))
    assert damage_lines(root) == []


def case_players_empty(root):
    put(root, "OILUSER.DAT", b"")
    visit(root)
    players_whole_and_kept(root, "OILUSER.BAD", "was damaged (0 bytes)",
                           lambda p: open(p, "rb").read() == b"")


def case_players_cut_short_beside_an_earlier_copy(root):
    put(root, "OILUSER.BAD", b"an earlier copy")
    put(root, "OILUSER.DAT", b"\x031.0" + bytes(36))
    visit(root)
    assert get(root, "OILUSER.BAD") == b"an earlier copy"
    players_whole_and_kept(root, "OILUSER.BA1", "was damaged (40 bytes)",
                           lambda p: open(p, "rb").read() == b"\x031.0" + bytes(36))


def case_players_torn_last_record(root):
    data = HEADER.encode() + KNOWN_JANE.encode()
    put(root, "OILUSER.DAT", data + Player("BOB", "DRILLER").encode()[:30])
    visit(root)
    # Every whole record stays and Jane is found in hers; the torn tail is no player.
    assert get(root, "OILUSER.DAT")[:2 * PLAYER_SIZE] == data
    assert not os.path.exists(path(root, "OILUSER.BAD"))
    assert damage_lines(root) == []


def case_players_directory(root):
    os.makedirs(path(root, "OILUSER.DAT", "inside"))
    visit(root)
    players_whole_and_kept(root, "OILUSER.BAD", "was not a file",
                           lambda p: os.path.isdir(os.path.join(p, "inside")))


def case_players_fifo(root):
    os.mkfifo(path(root, "OILUSER.DAT"))
    visit(root)
    players_whole_and_kept(root, "OILUSER.BAD", "was not a file",
                           lambda p: os.path.exists(p) and not os.path.isfile(p))


# --- HISCORE.DAT ------------------------------------------------------------------------

BOB_TABLE = HighScores("03/01/27", table=[Entry("BOB DRILLER", "03/10/27", 3, 5, 99999)])


def scores_whole_and_kept(root, what, kept_check):
    scores = read_high_scores(root)
    assert (scores.maintenance_date, scores.all_time_name, scores.last_month_name) == \
        (TODAY, "NO ONE", "NO ONE")
    kept_check(path(root, "HISCORE.BAD"))
    lines = damage_lines(root)
    assert len(lines) == 1, lines
    assert lines[0].endswith("HISCORE.DAT %s: kept as HISCORE.BAD, a new one was started"
                             % what), lines


def case_scores_lower_case(root):
    write_high_scores(root, BOB_TABLE, name="hiscore.dat")
    visit(root)
    # Read at the start and rewritten at the end under its own name.
    assert read_high_scores(root, name="hiscore.dat").table[0] == BOB_TABLE.table[0]
    assert not os.path.exists(path(root, "HISCORE.DAT"))
    assert "Bob Driller" in get(root, "bull/OIL.ASC").decode("cp437")
    assert damage_lines(root) == []


def case_scores_empty(root):
    put(root, "HISCORE.DAT", b"")
    visit(root)
    scores_whole_and_kept(root, "was damaged (0 bytes)",
                          lambda p: open(p, "rb").read() == b"")


def case_scores_cut_short(root):
    put(root, "HISCORE.DAT", BOB_TABLE.encode()[:300])
    visit(root)
    scores_whole_and_kept(root, "was damaged (300 bytes)",
                          lambda p: open(p, "rb").read() == BOB_TABLE.encode()[:300])


def case_scores_directory(root):
    os.mkdir(path(root, "HISCORE.DAT"))
    visit(root)
    scores_whole_and_kept(root, "was not a file", os.path.isdir)


def case_scores_fifo(root):
    os.mkfifo(path(root, "HISCORE.DAT"))
    visit(root)
    scores_whole_and_kept(root, "was not a file",
                          lambda p: os.path.exists(p) and not os.path.isfile(p))


# --- VEKOIL.HLP -------------------------------------------------------------------------

def read_help(expect, more_first=False):
    def at_menu(caller):
        answer(caller, "Please Choose P, H, I, or Q", "i")
        if more_first:
            answer(caller, "[C]ontinue", "c")
        caller.wait_for(" Press a key to continue...")
        assert expect in caller.text(), caller.text()
        caller.pump(0.3)
        caller.type("x")
    return at_menu


def case_help_lower_case(root):
    write_crlf(path(root, "vekoil.hlp"), ["Drill where the oil is."])
    visit(root, read_help("Drill where the oil is."))


# Without a help file the viewer shows nothing and only asks for more.
def case_help_directory(root):
    os.mkdir(path(root, "VEKOIL.HLP"))
    visit(root, read_help("", more_first=True))
    assert os.path.isdir(path(root, "VEKOIL.HLP"))


def case_help_fifo(root):
    os.mkfifo(path(root, "VEKOIL.HLP"))
    visit(root, read_help("", more_first=True))


# --- League files -----------------------------------------------------------------------

def score_menu(key, expect):
    def at_menu(caller):
        answer(caller, "Please Choose P, H, I, or Q", "h")
        answer(caller, "[ Score Menu ]", key)
        caller.wait_for(PRESS_A_KEY)
        assert expect in caller.text(), caller.text()
        caller.pump(0.3)
        caller.type("x")
        answer(caller, "[ Score Menu ]", "q")
    return at_menu


def league(root, rename=None, replace=None):
    set_config_line(root, 15, "Y")
    write_league(root, {1: lf.Entry(1, "JANE CALLER", "03/10/27", 5, 12, 1234567)})
    if rename:
        os.rename(path(root, rename), path(root, rename.lower()))
    if replace:
        os.remove(path(root, replace[0]))
        replace[1](path(root, replace[0]))


def case_league_scores_lower_case(root):
    league(root, rename="VOIBBS.DAT")
    visit(root, score_menu("i", "Vek Oil! InterBBS High Scores"))


def case_league_list_lower_case(root):
    league(root, rename="MASTIBBS.DAT")
    visit(root, score_menu("o", "Vek Oil! InterBBS List"))


def case_league_scores_directory(root):
    league(root, replace=("VOIBBS.DAT", os.mkdir))
    visit(root, score_menu("i", "InterBBS Score File Not Found..."))


def case_league_scores_fifo(root):
    league(root, replace=("VOIBBS.DAT", os.mkfifo))
    visit(root, score_menu("i", "InterBBS Score File Not Found..."))


def case_league_list_directory(root):
    league(root, replace=("MASTIBBS.DAT", os.mkdir))
    visit(root, score_menu("o", "InterBBS Bulletin Board Listing File Not Found..."))


def case_league_list_fifo(root):
    league(root, replace=("MASTIBBS.DAT", os.mkfifo))
    visit(root, score_menu("i", "InterBBS Bulletin Board Listing File Not Found..."))


# --- Configuration and drop files -------------------------------------------------------

def case_config_lower_case(root):
    os.rename(path(root, "VEKOIL.CFG"), path(root, "vekoil.cfg"))
    visit(root)


def case_config_fifo(root):
    os.remove(path(root, "VEKOIL.CFG"))
    os.mkfifo(path(root, "VEKOIL.CFG"))
    assert start_up_line(root) == "■ ERROR: Unable to open file 'VEKOIL.CFG'!"


def case_config_directory(root):
    os.remove(path(root, "VEKOIL.CFG"))
    os.mkdir(path(root, "VEKOIL.CFG"))
    assert start_up_line(root) == "■ ERROR: Unable to open file 'VEKOIL.CFG'!"


def drop_file_gone(root, kind, name):
    set_config_line(root, 1, kind)
    os.remove(path(root, "drop", "door.sys"))
    return path(root, "drop", name)


def case_door_sys_fifo(root):
    os.mkfifo(drop_file_gone(root, "GAP", "DOOR.SYS"))
    line = start_up_line(root)
    assert line.startswith("■ ERROR: ") and line.endswith("/DROP/DOOR.SYS not found!"), line


def case_door_sys_directory(root):
    os.mkdir(drop_file_gone(root, "GAP", "door.sys"))
    line = start_up_line(root)
    assert line.startswith("■ ERROR: ") and line.endswith("/DROP/DOOR.SYS not found!"), line


def case_dorinfo_fifo(root):
    os.mkfifo(drop_file_gone(root, "RBBS", "dorinfo1.def"))
    line = start_up_line(root)
    assert line.endswith("/DROP/DORINFO1.DEF not found!"), line


def set_door_sys_line(root, number, value):
    door_sys = path(root, "drop", "door.sys")
    with open(door_sys, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")[:20]
    lines[number - 1] = value
    write_crlf(door_sys, lines)


def case_door_sys_empty(root):
    put(root, "drop/door.sys", b"")
    before = sorted(os.listdir(root))
    line = start_up_line(root)
    assert line.startswith("■ ERROR: ") and line.endswith("/DROP/DOOR.SYS has no caller name!"), line
    assert sorted(os.listdir(root)) == before  # nothing written, no player record


def case_door_sys_blank_name(root):
    set_door_sys_line(root, 10, "  ")
    line = start_up_line(root)
    assert line.endswith("/DROP/DOOR.SYS has no caller name!"), line
    assert not os.path.exists(path(root, "OILUSER.DAT"))


def case_door_sys_minutes_beyond_16_bits(root):
    # 40000 minutes would wrap to a negative time left and end the session at the title.
    set_door_sys_line(root, 19, "40000")
    visit(root)


CASES = {name[5:]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def run_case(fn):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        fn(root)
        # Nothing the door made may be left half-way: no temporary files.
        left = [n for n in os.listdir(root) if n.endswith(".tmp")]
        assert left == [], left


def test_every_damaged_or_odd_file_has_its_sound_behaviour():
    run_together({name: functools.partial(run_case, fn) for name, fn in CASES.items()})
