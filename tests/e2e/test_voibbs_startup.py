"""VOIBBS's command line and start-up run the way a nightly event runs it:
standard output no terminal, so nothing is drawn, nothing waits and the log
VOIBBS.LOG is the record."""

import os
import re
import shutil
import subprocess
import tempfile

import pytest

from league_fixture import (BBS_SIZE, SCORE_FILE_SIZE, bbs_list, integrity_sum, league_dir,
                            slots, voibbs_cfg_lines, write)
from records_fixture import HighScores, write_high_scores
from vekterm import binary, faketime_env

USAGE = [
    "",
    "VOIBBS v1.0",
    "Vek Oil InterBBS Utility",
    "",
    "Usage:  VOIBBS [reset] [daily] [dailyhost] [incoming]",
    "",
    "Use VOIBBS to use the menu facilty",
    "",
    "To use in command mode, use RESET, DAILY, INCOMING or DAILYHOST as the command",
    "line parameters.",
    "  RESET      to reset the league files",
    "  DAILY      to process the daily score file (for a node)",
    "  INCOMING   to process incoming daily score file (from your hub)",
    "  DAILYHOST  for the host BBS to process ALL daily score files",
]
SEPARATOR = "=" * 61


def run(cwd, *args, faketime=None, frozen=False, timeout=30):
    """Runs VOIBBS; with `faketime` its clock starts at that moment and runs,
    or with `frozen` stands still there (so a slow start on a busy machine
    cannot move a stamp into the next second)."""
    command = [binary("VOIBBS")] + list(args)
    env = dict(os.environ, TZ="UTC")
    if faketime:
        env = faketime_env(faketime, env, frozen=frozen)
    return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout)


def log_lines(cwd):
    with open(os.path.join(cwd, "VOIBBS.LOG"), "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n")
    return data.decode("cp437").split("\r\n")[:-1]


STAMP = re.compile(r"^\d\d/\d\d/\d\d (?: \d|\d\d?):\d\d:\d\d [ap]\.m\. (.*)$")


def messages(cwd):
    """The log's messages without their date and time."""
    found = [STAMP.match(line) for line in log_lines(cwd)]
    assert all(found), log_lines(cwd)
    return [m.group(1) for m in found]


def test_unknown_command_prints_the_usage_and_ends_with_one(tmp_path):
    root = league_dir(tmp_path)
    result = run(root, "HELP")
    assert result.returncode == 1
    assert result.stdout.decode("cp437").split("\n") == USAGE + [""]
    assert b"\x1b" not in result.stdout  # plain lines: no screen without a terminal
    assert messages(root) == [SEPARATOR, "Read VOIBBS.CFG successfully"]


@pytest.mark.parametrize("args", [["daily"], ["Daily", "HELP"], ["DAILY"]])
def test_the_first_parameter_chooses_in_any_case_and_the_rest_is_ignored(tmp_path, args):
    # DAILY itself is its own job: here it only has to be chosen, not the usage text.
    root = league_dir(tmp_path)
    result = run(root, *args)
    assert result.returncode != 1
    assert b"Usage:" not in result.stdout
    assert messages(root)[:2] == [SEPARATOR, "Read VOIBBS.CFG successfully"]


def test_missing_configuration_is_fatal_and_creates_nothing(tmp_path):
    result = run(tmp_path, "reset")
    assert result.returncode == 2
    assert messages(tmp_path) == ["VOIBBS.CFG doesn't exist!!  Aborting...",
                                  "Aborting Program....."]
    assert sorted(os.listdir(tmp_path)) == ["VOIBBS.LOG"]


@pytest.mark.parametrize("lines", [
    voibbs_cfg_lines("ROOT")[:9],                          # lines 10 and 11 missing
    voibbs_cfg_lines("ROOT", crash="crash"),
    voibbs_cfg_lines("ROOT", crash="hold"),
    voibbs_cfg_lines("ROOT", crash="x"),
    voibbs_cfg_lines("ROOT", crash=""),
    voibbs_cfg_lines("ROOT") + ["(** comment **)", "Line  1:  Your Net Address"],
    voibbs_cfg_lines("ROOT")[:8] + ["ROOT/INZIP/"] + voibbs_cfg_lines("ROOT")[9:],
], ids=["nine-lines", "crash", "hold", "x", "empty-flag", "comment-block", "absolute-inzip"])
def test_configurations_that_start(tmp_path, lines):
    root = str(tmp_path)
    lines = [line.replace("ROOT", root) for line in lines]
    league_dir(root, lines)
    result = run(root, "RESET")
    assert result.returncode == 0, result.stdout
    assert messages(root) == [SEPARATOR, "Read VOIBBS.CFG successfully"]
    # The BBS list is created holding only its header.
    with open(os.path.join(root, "MASTIBBS.DAT"), "rb") as f:
        assert len(f.read()) == BBS_SIZE


@pytest.mark.parametrize("missing,message", [
    ("netmail", "Netmail Directory {root}/netmail does not exist!!!"),
    ("inbound", "Incoming File Directory {root}/inbound does not exist!!!"),
    ("INFILES", "{root}/INFILES Directory does not exist!!!"),
    ("OUTZIP", "{root}/OUTZIP Directory does not exist!!!"),
    ("INZIP", "{root}/INZIP Directory does not exist!!!"),
])
def test_a_missing_directory_is_a_fatal_error_box(tmp_path, missing, message):
    root = league_dir(tmp_path, skip=(missing,))
    result = run(root, "reset")
    assert result.returncode == 2
    assert messages(root) == [SEPARATOR, "Read VOIBBS.CFG successfully",
                              message.format(root=root), "Aborting Program....."]
    assert not os.path.exists(os.path.join(root, missing))
    assert not os.path.exists(os.path.join(root, "VOIBBS.DAT"))


@pytest.mark.skipif(shutil.which("faketime") is None, reason="faketime is not installed")
@pytest.mark.parametrize("at,stamp", [
    ("1996-07-03 13:05:09", "07/03/96  1:05:09 p.m. "),
    ("1996-07-03 09:05:09", "07/03/96 9:05:09 a.m. "),
    ("1996-07-03 12:00:00", "07/03/96 12:00:00 p.m. "),
    ("2001-01-09 00:00:00", "01/09/01 12:00:00 a.m. "),
])
def test_log_lines_carry_the_date_and_the_twelve_hour_time(tmp_path, at, stamp):
    root = league_dir(tmp_path)
    result = run(root, "RESET", faketime=at, frozen=True)
    assert result.returncode == 0
    assert log_lines(root) == [stamp + SEPARATOR, stamp + "Read VOIBBS.CFG successfully"]


@pytest.mark.skipif(shutil.which("faketime") is None, reason="faketime is not installed")
def test_reset_writes_an_empty_league_score_file(tmp_path):
    root = league_dir(tmp_path)
    with open(os.path.join(root, "VOIBBS.DAT"), "wb") as f:
        f.write(b"\x01" * SCORE_FILE_SIZE)
    assert run(root, "reset", faketime="1996-07-03 13:05:09").returncode == 0
    with open(os.path.join(root, "VOIBBS.DAT"), "rb") as f:
        data = f.read()
    assert len(data) == SCORE_FILE_SIZE
    assert data[:15] == b"\x0807/03/96\x0513:05"
    assert int.from_bytes(data[15:19], "little", signed=True) == integrity_sum(slots({})) == 0
    assert data[19:] == bytes(SCORE_FILE_SIZE - 19)  # empty scorers and entries


def test_a_bbs_list_named_in_lower_case_is_the_one_used(tmp_path):
    root = league_dir(tmp_path)
    listing = bbs_list([("Vek Central", "Ann Host", "Springfield", "555-0101")])
    with open(os.path.join(root, "mastibbs.dat"), "wb") as f:
        f.write(listing)
    assert run(root, "RESET").returncode == 0
    with open(os.path.join(root, "mastibbs.dat"), "rb") as f:
        assert f.read() == listing  # opened as it is, not made again
    assert not os.path.exists(os.path.join(root, "MASTIBBS.DAT"))


def test_an_unopenable_bbs_list_is_a_run_time_error(tmp_path):
    root = league_dir(tmp_path)
    os.mkdir(os.path.join(root, "MASTIBBS.DAT"))  # a directory is no file to open or make
    result = run(root, "RESET")
    assert result.returncode == 2
    assert messages(root)[2:] == ["Program terminated with error number: 2",
                                  "Error Occurred at: 0001:0001", "Compile Date: 12/1/95"]


@pytest.fixture
def short_dir():
    """A directory whose archive paths fit a message subject."""
    root = tempfile.mkdtemp(prefix="vs")
    yield root
    shutil.rmtree(root)


def _unlisted(root):
    write(os.path.join(root, "MASTIBBS.DAT"), bbs_list([("Somewhere Else", "", "", "")]))


def _listed_without_packer(root):
    write(os.path.join(root, "MASTIBBS.DAT"), bbs_list([("The Oil Well", "", "", "")]))
    write_high_scores(root, HighScores("07/01/26"))


# What a scheduler sees of a failed run (standard output no terminal): the
# fatal error's lines, or the run-time error's, on standard error; standard
# output holds no more than the closing lines it always had.
@pytest.mark.parametrize("command,prepare,code,stderr", [
    ("reset", lambda root: os.remove(os.path.join(root, "VOIBBS.CFG")), 2,
     ["VOIBBS.CFG doesn't exist!!  Aborting...", "Aborting Program....."]),
    ("daily", lambda root: os.rmdir(os.path.join(root, "netmail")), 2,
     ["Netmail Directory {root}/netmail does not exist!!!", "Aborting Program....."]),
    ("dailyhost", lambda root: None, 2, ["ROUTE.CFG does not exist!!!", "Aborting Program....."]),
    # Nothing was sent: a failure, not the quiet exit 0 of a night that did nothing.
    ("daily", _unlisted, 2, ["BBS not found in InterBBS List!!!", "Aborting Program....."]),
    ("daily", _listed_without_packer, 2,
     ["PKZIP was not found: looked for PKZIP.BAT, PKZIP.COM, PKZIP.EXE or PKZIP (any letter case)"
      " in {root}, /nonexistent", "Error on PKZIP.EXE.  Error Code: 2", "Aborting Program....."]),
    ("reset", lambda root: os.mkdir(os.path.join(root, "MASTIBBS.DAT")), 2,
     ["Program terminated with error number: 2", "File not found",
      "Error Occurred at: 0001:0001"]),
], ids=["no-config", "no-netmail", "no-route-cfg", "bbs-not-listed", "no-packer", "run-time-error"])
def test_a_failed_run_says_why_on_standard_error(short_dir, command, prepare, code, stderr):
    root = league_dir(short_dir)
    prepare(root)
    env = dict(os.environ, TZ="UTC", PATH="/nonexistent")
    result = subprocess.run([binary("VOIBBS"), command], cwd=root, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    assert result.returncode == code
    assert result.stderr.decode("cp437").split("\n") == [l.format(root=root) for l in stderr] + [""]
    assert b"Aborting Program" not in result.stdout
    # Every line told is also in the log.
    for line in stderr[:1]:
        assert line.format(root=root) in messages(root)
