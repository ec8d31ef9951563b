"""The league utility's administration screens as the sysop uses them, in a
tmux pane of its own: the main screen and menu, adding, editing, deleting and
printing the league's BBSs, RESET, the run-time error screen, and the
terminal given back as it was at every end."""

import os
import shutil
import stat
import time
import uuid

import pytest

from league_fixture import (SCORE_FILE_SIZE, bbs_list, integrity_sum, league_dir, read_bbs_list,
                            slots, write)
from pane_view import PaneView
from vekterm import SysopPane, binary, checked_terminal, faketime_env, terminal_check

pytestmark = pytest.mark.skipif(shutil.which("tmux") is None, reason="tmux is not installed")

WHITE, YELLOW, BLUE, CYAN = 15, 14, 1, 3


def boards(count, short=()):
    """`count` BBSs as (name, sysop, city, phone); those numbered in `short` are named "ABC"."""
    return [("ABC" if n in short else "Board %d" % n, "Sysop %d" % n, "City %d" % n,
             "555-%04d" % n) for n in range(1, count + 1)]


class Utility:
    """VOIBBS started without parameters in a pane, between two stty readings."""

    def __init__(self, root, bbss=None, env=None, faketime=None, args="", prepare=None):
        self.root = root
        if bbss is not None:
            write(self.path("MASTIBBS.DAT"), bbs_list(bbss))
        if prepare is not None:
            prepare(self)  # before the utility starts, which may make MASTIBBS.DAT
        self.stem = self.path("stty")
        program = _quote(binary("VOIBBS"))
        clock = ""
        if faketime:
            fake = faketime_env(faketime, {})
            clock = "".join("export %s=%s\n" % (name, _quote(fake[name]))
                            for name in ("LD_PRELOAD", "FAKETIME"))
        # The script's own pid goes to a file; exec keeps it for the utility.
        with open(self.path("run.sh"), "w") as f:
            f.write("echo $$ > pid\n%sexec %s %s\n" % (clock, program, args))
        command = "sh run.sh"
        unique = "voibbs%d_%s" % (os.getpid(), uuid.uuid4().hex[:8])
        full_env = {"TZ": "UTC", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
        full_env.update(env or {})
        self.pane = SysopPane(checked_terminal(command, self.stem), cwd=root, env=full_env,
                              name=unique, server=unique)

    def path(self, name):
        return os.path.join(self.root, name)

    def wait_for(self, text, timeout=20.0):
        return self.pane.wait_for(text, timeout)

    def keys(self, *keys):
        self.pane.keys(*keys)

    def menu(self, *keys):
        """From the menu's League list: the keys that choose, then Enter."""
        self.wait_for("Add a New BBS")
        self.keys(*(keys + ("Enter",)))

    def leave(self):
        """Esc on the menu ends the utility; returns (code, stty before, stty after)."""
        self.wait_for("┌")  # a menu list is open
        self.keys("Escape")
        return terminal_check(self.stem)

    def log(self):
        with open(self.path("VOIBBS.LOG"), "rb") as f:
            return f.read().decode("cp437")

    def wait_log(self, text, count=1, timeout=20.0):
        """The log once it holds `text` `count` times (an error box logs when it closes)."""
        deadline = time.time() + timeout
        while self.log().count(text) < count:
            if time.time() > deadline:
                raise AssertionError("the log never held %r %d times:\n%s" % (text, count, self.log()))
            time.sleep(0.05)
        return self.log()

    def close(self):
        self.pane.close()


def _quote(value):
    return "'" + str(value).replace("'", "'\\''") + "'"


@pytest.fixture
def utility(tmp_path):
    started = []

    def start(**kwargs):
        u = Utility(league_dir(tmp_path), **kwargs)
        started.append(u)
        return u

    yield start
    for u in started:
        u.close()


def test_main_screen_and_menu_clock(utility):
    u = utility(bbss=boards(1), faketime="@1996-07-03 13:05:09")
    u.wait_for("Add a New BBS")
    view = PaneView(u.pane)
    assert view.row(1).startswith(" League  Reset   Process About")
    assert view.colour(2, 1) == (YELLOW, BLUE)  # the open entry
    assert view.colour(11, 1) == (WHITE, CYAN)
    assert view.at(1, 10, 3) == "░░░"
    assert view.colour(40, 10) == (WHITE, BLUE)
    assert view.row(21).strip("░") == "  InterBBS Setup for BBS: The Oil Well  "
    assert view.at(1, 22, 1) == "╔" and view.at(80, 24, 1) == "╝"
    assert "Vek Oil v1.0 InterBBS Utility Program" in view.row(23)
    assert view.at(5, 23, 8) == "07/03/96"
    assert view.at(65, 23, 9) == "1:05 p.m."
    assert view.colour(65, 23) == (YELLOW, CYAN)
    code, before, after = u.leave()
    assert code == 0
    assert before == after


def test_add_opens_the_next_number_esc_writes_nothing_f10_saves(utility):
    u = utility(bbss=boards(3))
    with open(u.path("MASTIBBS.DAT"), "rb") as f:
        original = f.read()
    u.menu()  # Add a New BBS
    u.wait_for("[ Enter New League BBS #4 ]")
    u.keys("something")
    u.keys("Escape")
    u.wait_for("Add a New BBS")
    with open(u.path("MASTIBBS.DAT"), "rb") as f:
        assert f.read() == original

    u.menu()
    u.wait_for("[ Enter New League BBS #4 ]")
    u.keys("the gusher", "Down", "pat", "Down", "Tulsa", "Down", "918-555-0101", "Down",
           " BBS", "F10")
    u.wait_for("Add a New BBS")
    records = read_bbs_list(u.path("MASTIBBS.DAT"))
    assert len(records) == 5
    assert records[4] == (4, "The gusher BBS", "Pat", "Tulsa", "918-555-0101")
    code, before, after = u.leave()
    assert code == 0 and before == after


def test_edit_refuses_numbers_outside_the_list_and_saves_a_change(utility):
    u = utility(bbss=boards(4))
    for moves in (("Down",), ()):  # the menu reopens on the last pick
        u.menu(*moves)  # Edit an Existing BBS
        u.wait_for("BBS Number To Edit: 1")
        u.keys("BSpace", "0" if moves else "5", "Enter")
        u.wait_for("BBS Number Out of Range!")
        u.keys("x")
    assert u.wait_log("BBS Number Out of Range!", 2).count("BBS Number Out of Range!") == 2

    u.menu()
    u.wait_for("BBS Number To Edit: 1")
    u.keys("BSpace", "2", "Enter")
    screen = u.wait_for("[ Change BBS #2 Info ]")
    assert "City 2" in screen
    u.keys("Down", "Down", "End", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace",
           "Tulsa", "F10")
    u.wait_for("Add a New BBS")
    assert read_bbs_list(u.path("MASTIBBS.DAT"))[2] == (2, "Board 2", "Sysop 2", "Tulsa",
                                                         "555-0002")
    code, _, _ = u.leave()
    assert code == 0


def test_delete_renumbers_the_later_bbss_and_shows_the_caution_box(utility):
    u = utility(bbss=boards(3))
    u.menu("Down", "Down")  # Delete a BBS
    u.wait_for("BBS Number To Delete: 1")
    u.keys("Enter")
    screen = u.wait_for("Are you SURE you want to DELETE this BBS?")
    assert "[ Delete BBS #1 ]" in screen
    assert "BBS Name : Board 1" in screen and "BBS Phone : 555-0001" in screen
    u.keys("Enter")  # the preset answer is No
    u.wait_for("Board 1 NOT Deleted...")
    u.keys("x")
    assert len(read_bbs_list(u.path("MASTIBBS.DAT"))) == 4

    u.menu()
    u.wait_for("BBS Number To Delete: 1")
    u.keys("Enter")
    u.wait_for("Are you SURE you want to DELETE this BBS?")
    u.keys("y", "Enter")
    screen = u.wait_for("[ CAUTION!!!!! ]")
    assert "it is EXTREMELY" in screen and "[ Press any key to return... ]" in screen
    assert [r[:2] for r in read_bbs_list(u.path("MASTIBBS.DAT"))] == [
        (0, "HEADER RECORD"), (1, "Board 2"), (2, "Board 3")]
    u.keys("x")
    code, _, _ = u.leave()
    assert code == 0


def test_the_fifty_first_bbs_is_refused(utility):
    u = utility(bbss=boards(50))
    with open(u.path("MASTIBBS.DAT"), "rb") as f:
        original = f.read()
    u.menu()
    u.wait_for("Sorry, only 50 BBSs can be in a league...")
    u.keys("x")
    u.wait_for("Add a New BBS")
    with open(u.path("MASTIBBS.DAT"), "rb") as f:
        assert f.read() == original
    u.wait_log("Sorry, only 50 BBSs can be in a league...")
    u.leave()


def expected_listing(bbss, date):
    """The printed list: pages of seven BBSs under their header, short names left out."""
    lines, page, on_page = [], 0, 0

    def header():
        nonlocal page, on_page
        page += 1
        lines.extend(["Vek Oil v1.0 InterBBS Listing".center(80),
                      "Date: " + date + " " * 54 + "Page: %d" % page, ""])
        on_page = 3

    header()
    for number, (name, _sysop, city, phone) in enumerate(bbss, start=1):
        if len(name) <= 3:
            continue
        if on_page + 7 > 54:
            lines.append("\f")
            header()
        lines.extend(["BBS Number        : %d" % number, "BBS Name          : " + name,
                      "BBS City          : " + city, "BBS Phone Number  : " + phone, "",
                      "=" * 72, ""])
        on_page += 7
    lines.append("\f")
    return "".join(line + "\r\n" for line in lines)


def test_printing_to_the_file_gives_pages_of_seven(utility):
    bbss = boards(16, short=(9,))  # 15 printed, "ABC" left out
    u = utility(bbss=bbss, faketime="@1996-07-03 13:05:09")
    u.menu("Down", "Down", "Down")  # Print League BBSs
    u.wait_for("Please Choose")
    u.keys("Enter")  # - File
    u.wait_for("Add a New BBS")
    with open(u.path("BBSLIST.TXT"), "rb") as f:
        text = f.read().decode("cp437")
    assert text == expected_listing(bbss, "07/03/96")
    pages = text.split("\f\r\n")[:-1]
    assert [page.count("BBS Number        : ") for page in pages] == [7, 7, 1]
    assert "ABC" not in text
    u.leave()


def _fake_cups(bin_dir, ready, out_file):
    """lpstat and lp stand-ins: a default destination "office" that accepts jobs
    (when `ready`), and an lp that copies the file it is given to `out_file`."""
    os.makedirs(bin_dir, exist_ok=True)
    scripts = {
        "lpstat": ("#!/bin/sh\n"
                   "case \"$1\" in\n"
                   "  -d) echo 'system default destination: office';;\n"
                   "  -a) echo '%s';;\n"
                   "esac\n" % ("office accepting requests since Tue 22 Dec 2026" if ready
                               else "office not accepting requests since Tue 22 Dec 2026 -")),
        "lp": "#!/bin/sh\n[ \"$1\" = -d ] && [ \"$2\" = office ] && [ \"$3\" = -- ] || exit 1\n"
              "cp \"$4\" %s\n" % _quote(out_file),
    }
    for name, body in scripts.items():
        path = os.path.join(bin_dir, name)
        with open(path, "w") as f:
            f.write(body)
        os.chmod(path, stat.S_IRWXU)


@pytest.mark.parametrize("ready", [True, False])
def test_printing_to_the_printer_goes_through_lp_when_it_is_ready(utility, tmp_path, ready):
    bin_dir = str(tmp_path / "bin")
    out_file = str(tmp_path / "printed")
    _fake_cups(bin_dir, ready, out_file)
    bbss = boards(2)
    u = utility(bbss=bbss, env={"PATH": bin_dir + ":/usr/bin:/bin"},
                faketime="@1996-07-03 13:05:09")
    u.menu("Down", "Down", "Down")
    u.wait_for("Please Choose")
    u.keys("Down", "Enter")  # - Printer
    if ready:
        u.wait_for("Add a New BBS")
        with open(out_file, "rb") as f:
            assert f.read().decode("cp437") == expected_listing(bbss, "07/03/96")
    else:
        u.wait_for("Printer is not ready!!!!")
        u.keys("x")
        assert not os.path.exists(out_file)
        u.wait_log("Printer is not ready!!!!")
    u.leave()


def test_reset_from_the_menu_writes_an_empty_league_score_file(utility):
    u = utility(bbss=boards(1), faketime="@1996-07-03 13:05:09")
    write(u.path("VOIBBS.DAT"), b"\x07" * SCORE_FILE_SIZE)
    u.wait_for("Add a New BBS")
    u.keys("Right", "Enter")
    screen = u.wait_for("[ Press any key to return... ]")
    assert "[ Reset League ]" in screen and "Resetting Master Score File....." in screen
    with open(u.path("VOIBBS.DAT"), "rb") as f:
        data = f.read()
    assert data[:15] == b"\x0807/03/96\x0513:05"
    assert int.from_bytes(data[15:19], "little", signed=True) == integrity_sum(slots({}))
    assert data[19:] == bytes(SCORE_FILE_SIZE - 19)
    u.keys("x")
    u.leave()


def test_about_box(utility):
    u = utility(bbss=boards(1))
    u.wait_for("Add a New BBS")
    u.keys("Left", "Enter")
    screen = u.wait_for("[ About Vek Oil InterBBS ]")
    assert "Vek Oil documentation on how to set it up for InterBBS" in screen
    u.keys("x")
    u.leave()


def test_a_run_time_error_leaves_its_screen_and_the_terminal_as_it_was(utility):
    # No file: neither opened nor made as the BBS list.
    u = utility(bbss=None, prepare=lambda u: os.mkdir(u.path("MASTIBBS.DAT")))
    code, before, after = terminal_check(u.stem)
    assert code == 2
    assert before == after
    screen = u.wait_for("Program terminated with error number: 2")
    assert "■ DOS ERROR: File not found" in screen
    assert "Error Occurred at: 0001:0001" in screen
    assert "A file was not found that was needed for proper" in screen
    assert u.log().count("Compile Date: 12/1/95") == 1


def test_a_terminate_signal_ends_the_run_with_the_terminal_restored(utility):
    u = utility(bbss=boards(1))
    u.wait_for("Add a New BBS")
    with open(u.path("pid")) as f:
        pid = int(f.read())
    os.kill(pid, 15)
    code, before, after = terminal_check(u.stem)
    assert code == 2
    assert before == after
    assert "Program ended by signal 15" in u.log()
    assert u.log().rstrip().endswith("Aborting Program.....")
