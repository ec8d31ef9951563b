"""The setup program in the sysop's tmux pane: its forms and their checks, the files it
writes, and the door and the league utility starting from those files."""

import os
import shutil
import subprocess
import tempfile

import pytest

from door_session import answer, start_door, write_door_sys
from pane_view import PaneView
from setup_pane import BBS_NAME, FIELD_COL, LEAGUE_DIRS, SYSOP_NAME, SetupPane, lines_of
from vekterm import SOURCE_DIR, Caller, binary, terminal_check, write_crlf

pytestmark = pytest.mark.skipif(shutil.which("tmux") is None, reason="tmux is not installed")

WHITE, YELLOW, LIGHT_CYAN = 15, 14, 11
BLUE, CYAN, RED = 1, 3, 4
EDITING, RESTING, PROMPT = (WHITE, RED), (LIGHT_CYAN, BLUE), (YELLOW, RED)

LEAGUE_FIELD_COL = 32
CLEAR_FIELD = ["End"] + ["BSpace"] * 52

@pytest.fixture
def setup_in():
    """Starts setup panes in door directories under /tmp (short paths, so the default paths
    are written out in full) and closes them afterwards."""
    panes = []
    with tempfile.TemporaryDirectory(dir="/tmp") as scratch:
        def start(root):
            pane = SetupPane(root, scratch)
            panes.append(pane)
            pane.wait_for("Enter Config File Values")
            return pane
        try:
            yield start
        finally:
            for pane in panes:
                pane.close()


@pytest.fixture
def root():
    with tempfile.TemporaryDirectory(dir="/tmp") as tmp:
        door = os.path.join(tmp, "door")
        os.mkdir(door)
        yield door


def default_lines(root):
    return ["GAP", root, BBS_NAME, SYSOP_NAME, "0", root + "/VOSCORE.ASC",
            root + "/VOSCORE.ANS", root + "/COMMENTS.DRS", "4", "2", "5", "A", "", "Computer", "Y"]


def no_league_files(root):
    return not any(os.path.exists(os.path.join(root, name))
                   for name in ("VOIBBS.CFG",) + LEAGUE_DIRS)


def test_saving_the_defaults_with_the_names_typed_writes_what_the_door_refuses(root, setup_in):
    setup = setup_in(root)
    view = PaneView(setup.pane)
    assert view.at(35, 2, 12) == "Vek Oil v1.0" and view.at(34, 3, 13) == "Setup Program"
    assert view.at(1, 5, 3) == "\u2591" * 3 and view.colour(1, 25) == (WHITE, BLUE)
    assert view.at(8, 8, 22) == "BBS Type         : GAP"
    assert view.colour(8, 8) == (WHITE, CYAN) and view.colour(27, 7) == (YELLOW, CYAN)
    assert view.colour(FIELD_COL, 8) == EDITING and view.colour(FIELD_COL, 9) == RESTING
    # The field's line of help on row 24.
    assert view.at(1, 24, 30) == " The drop file your BBS writes"

    # F10 keeps the placeholders out of the file, naming the first field that holds one.
    setup.keys("F10")
    setup.wait_for(' BBS Name still holds "Your BBS name": enter your own ')
    assert not os.path.exists(os.path.join(root, "VEKOIL.CFG"))
    setup.fill_names()
    setup.keys("F10")
    setup.wait_for("  Create InterBBS Config Files Now ?  N")
    setup.keys("Enter")  # the preset answer, N
    assert setup.end() == (0, True)

    assert lines_of(os.path.join(root, "VEKOIL.CFG")) == default_lines(root)
    assert no_league_files(root)

    # The drop file lies where the default says; the door reads the file and stops at the
    # empty donated-by line, which its standard error keeps once the box is gone.
    write_door_sys(root)
    caller = Caller()
    proc = subprocess.Popen([binary("VEKOIL"), "VEKOIL.CFG"], cwd=root,
                            env=dict(os.environ, VEKOIL_COM1=caller.path),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    try:
        caller.wait_for("Config File Error! - Donated By")
        _, err = proc.communicate(timeout=30)
        assert proc.returncode == 2
        assert err.decode("cp437").splitlines() == ["Config File Error! - Donated By"]
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        caller.hang_up()


def test_a_filled_in_form_starts_a_door_session(root, setup_in):
    setup = setup_in(root)
    setup.fill_names()
    setup.down(12)
    setup.type("Donated by the setup test")
    setup.keys("F10")
    setup.wait_for("Create InterBBS Config Files Now ?")
    setup.keys("n")
    setup.keys("Enter")
    assert setup.end() == (0, True)
    assert lines_of(os.path.join(root, "VEKOIL.CFG"))[12] == "Donated by the setup test"

    write_door_sys(root)
    caller = Caller()
    proc = start_door(root, caller)
    try:
        caller.wait_for("Donated by the setup test")
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
    finally:
        proc.kill()
        proc.wait()


def test_paths_take_their_case_and_the_ansi_bulletin_follows_the_ascii_one(root, setup_in):
    setup = setup_in(root)
    setup.fill_names()
    setup.down()
    setup.keys(*CLEAR_FIELD)
    setup.type("c:\\wc30\\wcwork\\node1")
    setup.down(5)  # to the ANSI bulletin, which is emptied
    setup.keys(*CLEAR_FIELD)
    setup.keys("Up")
    setup.keys(*CLEAR_FIELD)
    ascii_path = root + "/Bull/VOSCORE.ASC"
    setup.type(ascii_path)
    setup.down()
    view = setup.wait_for_field(14, root + "/Bull/VOSCORE.")
    assert view.at(FIELD_COL, 9, 21) == "C:\\WC30\\WCWORK\\NODE1 "
    assert view.at(FIELD_COL, 13, len(ascii_path)) == ascii_path
    setup.keys("F10")
    setup.wait_for("Create InterBBS Config Files Now ?")
    setup.keys("Enter")
    assert setup.end() == (0, True)
    lines = lines_of(os.path.join(root, "VEKOIL.CFG"))
    assert lines[1] == "C:\\WC30\\WCWORK\\NODE1"
    assert lines[5:7] == [ascii_path, root + "/Bull/VOSCORE."]


def test_a_lower_case_x_for_the_log_brings_the_log_pick_list(root, setup_in):
    setup = setup_in(root)
    setup.fill_names()
    setup.down(11)
    setup.type("x")
    view = setup.wait_for_field(19, "X")
    assert view.colour(FIELD_COL, 19) == EDITING
    setup.down()
    setup.wait_for("Choose a log option")
    view = PaneView(setup.pane)
    prompt = "Choose P for Play log, N for No Logs, C for Comments Log, A for ALL logs"
    assert view.at(5, 24, len(prompt)) == prompt and view.colour(5, 24) == PROMPT
    assert view.at(40, 15, 1) == "\u2554"
    assert [view.at(42, row, 26) for row in range(16, 20)] == [
        "P      - Play Log Only    ", "N      - No Log Files     ",
        "C      - Comments Log Only", "A      - All Log Files    "]
    setup.keys("Down", "Down", "Enter")
    view = setup.wait_for_field(19, "C")
    # The prompt's row is the help again, of the field the cursor went on to.
    help_line = " Required: the line shown under the title"
    assert view.at(1, 24, len(help_line)) == help_line
    setup.keys("F10")
    setup.wait_for("Create InterBBS Config Files Now ?")
    setup.keys("Enter")
    assert setup.end() == (0, True)
    assert lines_of(os.path.join(root, "VEKOIL.CFG"))[11] == "C"


def write_league_files(root, setup_in):
    """Runs setup over an older league file that names the BBS otherwise: the game form gets
    a new BBS name and a donated-by line, Y to the question, then the league form's
    addresses and the mailer's directories (which exist). Returns those directories."""
    netmail, inbound = os.path.join(root, "Mail"), os.path.join(root, "Files")
    os.mkdir(netmail)
    os.mkdir(inbound)
    write_crlf(os.path.join(root, "VOIBBS.CFG"),
               ["2:250/1", "2:250/0", "Vek Oil", "C:\\OLD", "C:\\OLD", "INFILES", "OUTFILES",
                "OUTZIP", "INZIP", "Old Name BBS", "H"])
    setup = setup_in(root)
    setup.fill_names()
    setup.down(2)
    setup.keys(*CLEAR_FIELD)
    setup.type("The Oil Patch")
    setup.down(10)
    setup.type("Donated by the setup test")
    setup.keys("F10")
    setup.wait_for("Create InterBBS Config Files Now ?")
    setup.keys("y", "Enter")
    setup.wait_for("Enter IBBS Config File Values")
    # The older file fills the form, but the BBS name is the game form's.
    view = setup.wait_for_field(12, "The Oil Patch", col=LEAGUE_FIELD_COL)
    assert view.at(LEAGUE_FIELD_COL, 8, 8) == "2:250/1 "
    assert view.at(LEAGUE_FIELD_COL, 13, 2) == "H "
    for value in ("1:234/567", "1:234/1", netmail, inbound):
        setup.keys(*CLEAR_FIELD)
        setup.type(value)
        setup.down()
    setup.keys("F10")
    assert setup.end() == (0, True)
    return netmail, inbound


def test_yes_writes_the_league_file_named_after_the_game_bbs(root, setup_in):
    netmail, inbound = write_league_files(root, setup_in)
    league = lines_of(os.path.join(root, "VOIBBS.CFG"))
    assert league[:11] == ["1:234/567", "1:234/1", "Vek Oil", netmail, inbound, "INFILES",
                           "OUTFILES", "OUTZIP", "INZIP", "The Oil Patch", "H"]
    assert len(league) == 23
    assert league[11].startswith("(**************  IBBS.CFG")
    assert league[22] == "Line 11:  Crash or Hold flag for messages - C for Crash, H for Hold"
    assert all(os.path.isdir(os.path.join(root, name)) for name in LEAGUE_DIRS)
    assert lines_of(os.path.join(root, "VEKOIL.CFG"))[2] == "The Oil Patch"
    # Ready for the first night: an empty league score file and the door's help file, found
    # here in the data/ of the checkout the build directory lies in.
    assert os.path.getsize(os.path.join(root, "VOIBBS.DAT")) == 4989
    help_source = os.path.join(os.path.dirname(binary("setup")), "..", "data", "VEKOIL.HLP")
    if os.path.exists(help_source):
        with open(help_source, "rb") as a, open(os.path.join(root, "VEKOIL.HLP"), "rb") as b:
            assert a.read() == b.read()


@pytest.mark.skipif(not os.path.exists(binary("VOIBBS")), reason="build/VOIBBS is not built")
def test_the_written_league_file_passes_the_league_utilitys_start_up_checks(root, setup_in):
    write_league_files(root, setup_in)
    # An unknown command shows the usage text (exit code 1) only after every start-up check
    # has passed; a failed check ends with exit code 2.
    run = subprocess.run([binary("VOIBBS"), "HELP"], cwd=root, stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=30)
    assert run.returncode == 1, run.stdout
    with open(os.path.join(root, "VOIBBS.LOG"), "rb") as f:
        log = f.read().decode("cp437")
    assert "Read VOIBBS.CFG successfully" in log
    assert "does not exist" not in log


def test_a_league_form_left_with_esc_still_makes_the_directories(root, setup_in):
    setup = setup_in(root)
    setup.keys("Escape")
    setup.wait_for("Create InterBBS Config Files Now ?")
    setup.keys("y", "Enter")
    setup.wait_for("Enter IBBS Config File Values")
    setup.keys("Escape")
    assert setup.end() == (0, True)
    assert not os.path.exists(os.path.join(root, "VEKOIL.CFG"))
    assert not os.path.exists(os.path.join(root, "VOIBBS.CFG"))
    assert all(os.path.isdir(os.path.join(root, name)) for name in LEAGUE_DIRS)


def test_a_game_file_with_text_for_a_number_is_a_run_time_error(root):
    lines = default_lines(root)
    lines[4] = "fast"
    path = os.path.join(root, "VEKOIL.CFG")
    write_crlf(path, lines)
    with open(path, "rb") as f:
        before = f.read()
    scratch = tempfile.mkdtemp(dir="/tmp")
    setup = SetupPane(root, scratch)
    place = "VEKOIL.CFG line 5: not a number (Locked Baud Rate)"
    try:
        setup.wait_for("Runtime error 106 at 0001:0005")
        setup.wait_for(place)
        code, before_mode, after_mode = terminal_check(setup.stem)
        assert (code, before_mode == after_mode) == (106, True)
    finally:
        setup.close()
        shutil.rmtree(scratch)
    with open(path, "rb") as f:
        assert f.read() == before
    assert no_league_files(root)

    # Without a terminal both lines also go to standard error.
    run = subprocess.run([binary("setup")], cwd=root, stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=30)
    report = ["Runtime error 106 at 0001:0005", place]
    assert run.returncode == 106
    assert (run.stdout.decode().splitlines(), run.stderr.decode().splitlines()) == (report, report)


def test_the_play_scripts_demo_file_is_what_setup_writes(root, setup_in):
    subprocess.run([os.path.join(SOURCE_DIR, "scripts", "demo-config"), root], check=True)
    with open(os.path.join(root, "VEKOIL.CFG"), "rb") as f:
        demo = f.read()
    assert len(lines_of(os.path.join(root, "VEKOIL.CFG"))) == 15
    # setup reads the demo file into its form; saved at once, it writes the same bytes.
    setup = setup_in(root)
    view = setup.wait_for_field(8, "GAP")
    assert view.at(FIELD_COL, 10, 17) == "Vek Oil Demo BBS "
    setup.keys("F10")
    assert setup.end() == (0, True)  # no league question: the demo plays no InterBBS
    with open(os.path.join(root, "VEKOIL.CFG"), "rb") as f:
        assert f.read() == demo
