"""What a sysop's programs do with a door directory another user could write to, and under a
file-size limit: setup refuses a symbolic link planted at any name it writes (the target left
as it was), `VOIBBS check` flags a league directory that is a link, and setup, the door and the
league utility end past `ulimit -f` as on a full disk (the run-time error, no temporary file
left, the terminal given back)."""

import os
import shutil
import subprocess
import tempfile

import pytest

from setup_pane import LEAGUE_DIRS, SetupPane
from vekterm import SOURCE_DIR, SysopPane, binary, checked_terminal, terminal_check

pytestmark = pytest.mark.skipif(shutil.which("tmux") is None, reason="tmux is not installed")


class CommandPane(SetupPane):
    """A shell command in a tmux pane run in `root`, its terminal's mode read around it."""

    def __init__(self, command, root, scratch, name):
        self.root = root
        self.stem = os.path.join(scratch, "stty-" + name)
        self.pane = SysopPane(checked_terminal(command, self.stem), cwd=root, name=name,
                              server="vekfsafe%d_%s" % (os.getpid(), name))


@pytest.fixture
def tmp():
    with tempfile.TemporaryDirectory(dir="/tmp") as tmp:
        yield tmp


def run_setup_to(setup, step):
    """Drives setup from its game form to `step`: "start" (nothing), "question" (the game form
    saved, Y to the league question) or "league" (the league form saved as well)."""
    if step == "start":
        return
    setup.fill_names()
    setup.down(12)
    setup.type("Donated by the safety test")
    setup.keys("F10")
    setup.wait_for("Create InterBBS Config Files Now ?")
    setup.keys("y", "Enter")
    if step == "question":
        return
    setup.wait_for("Enter IBBS Config File Values")
    setup.type("1:100/2")  # over the placeholders
    setup.down()
    setup.type("1:100/1")
    setup.keys("F10")


# The name planted as a link, the step setup meets it at, the work its run-time error names.
PLANTED = [
    ("VEKOIL.CFG", "start", 1),
    ("VOIBBS.CFG", "question", 3),
    ("OUTFILES", "league", 7),
    ("VOIBBS.DAT", "league", 5),
    ("VEKOIL.HLP", "league", 6),
    ("vekoil.cfg", "start", 1),  # any letter case: the programs find it under either
]


@pytest.mark.parametrize("name, step, segment", PLANTED, ids=[p[0] for p in PLANTED])
@pytest.mark.parametrize("dangling", [False, True], ids=["to-a-file", "dangling"])
def test_setup_refuses_a_link_planted_in_the_door_directory(tmp, name, step, segment, dangling):
    root = os.path.join(tmp, "door")
    outside = os.path.join(tmp, "outside")
    os.mkdir(root)
    os.mkdir(outside)
    target = os.path.join(outside, "target")
    if not dangling:
        if name == "OUTFILES":
            os.mkdir(target)
            with open(os.path.join(target, "KEEP.DAT"), "wb") as f:
                f.write(b"the other directory's file")
        else:
            with open(target, "wb") as f:
                f.write(b"root's own file\r\n")
    os.symlink(target, os.path.join(root, name))
    before = sorted(os.listdir(outside))
    setup = SetupPane(root, tmp)
    try:
        setup.wait_for("Enter Config File Values" if step != "start" else "Runtime error")
        run_setup_to(setup, step)
        setup.wait_for("Runtime error 5 at %04X:0000" % segment)
        setup.wait_for(name + " is a symbolic link: setup writes nothing through a link")
        code, mode_before, mode_after = terminal_check(setup.stem)
        assert (code, mode_before == mode_after) == (5, True)
    finally:
        setup.close()
    # The link's target as it was: untouched, or still not there.
    assert sorted(os.listdir(outside)) == before
    if not dangling:
        if name == "OUTFILES":
            assert os.listdir(target) == ["KEEP.DAT"]
        else:
            with open(target, "rb") as f:
                assert f.read() == b"root's own file\r\n"
    assert os.path.islink(os.path.join(root, name))
    assert not [n for n in os.listdir(root) if n.endswith(".tmp")]


def test_voibbs_check_flags_a_league_directory_that_is_a_link(tmp):
    league = os.path.join(tmp, "lg")
    env = dict(os.environ, PATH=os.path.dirname(binary("VOIBBS")) + ":" + os.environ["PATH"])
    subprocess.run([os.path.join(SOURCE_DIR, "scripts", "vekoil-example-league"), league],
                   env=env, check=True, capture_output=True)
    node = os.path.join(league, "node2")
    elsewhere = os.path.join(tmp, "elsewhere")
    os.mkdir(elsewhere)
    os.rmdir(os.path.join(node, "OUTFILES"))
    os.symlink(elsewhere, os.path.join(node, "OUTFILES"))
    run = subprocess.run([binary("VOIBBS"), "check"], cwd=node, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    assert run.returncode == 1, run.stdout
    failed = [l for l in run.stdout.splitlines() if l.startswith("FAIL")]
    assert failed == ["FAIL  %s/OUTFILES is a symbolic link (VOIBBS.CFG line 7): the jobs would "
                      "empty the directory it leads to; make it a directory of its own" % node]


# --- Past a file-size limit ---------------------------------------------------------------

def limited(program_and_args, blocks):
    """The shell command running the program under `ulimit -f blocks` (its own subshell)."""
    return "(ulimit -f %d; exec %s)" % (blocks, program_and_args)


def temporaries(root):
    found = []
    for dirpath, _dirs, names in os.walk(root):
        found += [n for n in names if n.startswith(".") or n.endswith((".tmp", ".new"))]
    return found


# Setup's writes under the limit: the step it reaches, what the run-time error names.
SETUP_LIMITS = [
    (0, "start", "Runtime error 101 at 0002:0000", "VEKOIL.CFG: could not be written"),
    # VEKOIL.CFG and VOIBBS.CFG fit in 1024 bytes, the league's score file does not.
    (1, "league", "Runtime error 101 at 0005:0000", "VOIBBS.DAT: could not be written"),
]


@pytest.mark.parametrize("blocks, step, error, place", SETUP_LIMITS)
def test_setup_past_a_file_size_limit_reports_it_as_a_full_disk(tmp, blocks, step, error, place):
    root = os.path.join(tmp, "door")
    os.mkdir(root)
    setup = CommandPane(limited(binary("setup"), blocks), root, tmp, "setup%d" % blocks)
    try:
        setup.wait_for("Enter Config File Values")
        if step == "start":
            setup.fill_names()
            setup.down(12)
            setup.type("Donated by the safety test")
            setup.keys("F10")
        else:
            run_setup_to(setup, step)
        setup.wait_for(error)
        setup.wait_for(place)
        code, mode_before, mode_after = terminal_check(setup.stem)
        assert (code, mode_before == mode_after) == (101, True)
    finally:
        setup.close()
    assert temporaries(root) == []
    assert not os.path.exists(os.path.join(root, "VOIBBS.DAT"))


def test_the_door_past_a_file_size_limit_ends_as_on_a_full_disk(tmp):
    root = os.path.join(tmp, "door")
    os.mkdir(root)
    subprocess.run([os.path.join(SOURCE_DIR, "scripts", "demo-config"), root], check=True,
                   capture_output=True)
    shutil.copy(os.path.join(SOURCE_DIR, "data", "VEKOIL.HLP"), root)
    # The player file is the first thing the door writes: refused at once.
    door = CommandPane(limited(binary("VEKOIL") + " VEKOIL.CFG /L", 0), root, tmp, "door")
    try:
        door.wait_for("Please enter your name:")
        door.type("Jane Caller")
        door.keys("Enter")
        door.wait_for("Program terminated with error number 101.")
        code, mode_before, mode_after = terminal_check(door.stem)
        assert (code, mode_before == mode_after) == (101, True)
    finally:
        door.close()
    assert temporaries(root) == []
    assert not os.path.exists(os.path.join(root, "OILUSER.DAT"))


def test_the_league_utility_past_a_file_size_limit_ends_as_on_a_full_disk(tmp):
    league = os.path.join(tmp, "lg")
    env = dict(os.environ, PATH=os.path.dirname(binary("VOIBBS")) + ":" + os.environ["PATH"])
    subprocess.run([os.path.join(SOURCE_DIR, "scripts", "vekoil-example-league"), league],
                   env=env, check=True, capture_output=True)
    node = os.path.join(league, "node2")
    os.remove(os.path.join(node, "VOIBBS.DAT"))
    # RESET writes the 4989 bytes of VOIBBS.DAT: past 1024.
    utility = CommandPane(limited(binary("VOIBBS") + " reset", 1), node, tmp, "voibbs")
    try:
        code, mode_before, mode_after = terminal_check(utility.stem)
        assert (code, mode_before == mode_after) == (101, True)
    finally:
        utility.close()
    assert temporaries(node) == []
    assert not os.path.exists(os.path.join(node, "VOIBBS.DAT"))
    with open(os.path.join(node, "VOIBBS.LOG"), "rb") as f:
        assert b"Program terminated with error number: 101" in f.read()
