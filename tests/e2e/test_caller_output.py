"""The caller's output goes out in gathered pieces: nothing written is lost or reordered at
any flush point (a hang-up mid-listing, XOFF held across a flush, a run-time error, the DOS
shell), and the sysop's pane stays live during a long listing."""

import os
import re
import select
import signal
import tempfile
import time

from chat_screen import game_cells, wait_until
from door_session import answer, finish, make_bbs, start_door
from records_fixture import HighScores, write_high_scores
from vekterm import Caller, SysopPane, binary

XOFF, XON = b"\x13", b"\x11"
END = b"Press a key to continue"
SETTLE = 0.4  # the title and the main menu throw away keys typed before they wait


def write_help(root, lines):
    """VEKOIL.HLP of numbered lines of about 90 characters."""
    with open(os.path.join(root, "VEKOIL.HLP"), "wb") as f:
        for n in range(1, lines + 1):
            f.write(b"HELP %05d " % n + b"drill the lot, strike oil, cap the dry well " * 2 + b"\r\n")


def help_numbers(data):
    return [int(n) for n in re.findall(rb"HELP (\d{5})", data)]


def read_raw(caller, seconds, until=None):
    """Reads the line for `seconds` or until `until` has arrived, without rendering."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if until is not None and until in caller.raw[-200000:]:
            return True
        r, _, _ = select.select([caller.master], [], [], 0.05)
        if r:
            try:
                data = os.read(caller.master, 65536)
            except OSError:
                return False
            caller.raw += data
    return until is not None and until in caller.raw


def start_listing_door(root, lines):
    """A door with a help file of `lines` lines, its caller already in the non-stop listing."""
    make_bbs(root)
    write_help(root, lines)
    caller = Caller()
    proc = start_door(root, caller)
    try:
        start_listing(caller)
    except BaseException:
        proc.kill()
        proc.wait()
        raise
    return caller, proc


def start_listing(caller):
    """From the title to the help file's first more prompt, then N (non-stop)."""
    answer(caller, "Press a key to continue", "x")
    answer(caller, "Please Choose P, H, I, or Q", "i")
    caller.wait_for("[N]onstop")
    caller.pump(0.25)
    caller.raw = bytearray()
    os.write(caller.master, b"n")


def test_a_caller_who_hangs_up_mid_listing_got_every_line_before_in_order_and_the_door_ends():
    with tempfile.TemporaryDirectory() as root:
        caller, proc = start_listing_door(root, 20000)
        try:
            assert read_raw(caller, 20, until=b"HELP 00500")
            caller.hang_up()
            assert finish(proc, timeout=30) == 0
            got = help_numbers(bytes(caller.raw))
            assert got == list(range(22, 22 + len(got)))  # page 1 came before the N
            assert got[-1] < 20000
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def test_a_hang_up_signal_while_the_callers_line_takes_nothing_ends_the_door_at_once():
    # The caller stops reading mid-listing, so the line fills; then the BBS signals the
    # hang-up. The door does not wait out the send budget on a line nobody reads.
    with tempfile.TemporaryDirectory() as root:
        caller, proc = start_listing_door(root, 20000)
        try:
            assert read_raw(caller, 20, until=b"HELP 00300")
            time.sleep(1.5)
            signalled = time.monotonic()
            proc.send_signal(signal.SIGHUP)
            assert finish(proc, timeout=30) == 0
            assert time.monotonic() - signalled < 2
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def test_xoff_held_across_a_flush_stops_the_listing_and_xon_brings_the_rest_whole():
    with tempfile.TemporaryDirectory() as root:
        caller, proc = start_listing_door(root, 6000)
        try:
            assert read_raw(caller, 20, until=b"HELP 00300")
            os.write(caller.master, XOFF)
            read_raw(caller, 1.0)  # what was on its way already
            held = len(caller.raw)
            read_raw(caller, 1.5)
            assert len(caller.raw) == held, "output went on while held"
            assert END not in caller.raw
            os.write(caller.master, XON)
            assert read_raw(caller, 30, until=END)
            assert help_numbers(bytes(caller.raw)) == list(range(22, 6001))
        finally:
            proc.kill()
            proc.wait()


def test_a_run_time_error_after_buffered_output_still_shows_the_output_to_the_caller():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        # A new month starts monthly maintenance, whose text goes to the caller; writing
        # the plain bulletin then fails, as its name is taken by a directory.
        month = time.localtime().tm_mon % 12 + 1
        write_high_scores(root, HighScores(maintenance_date="%02d/01/26" % month))
        os.makedirs(os.path.join(root, "bull", "OIL.ASC"))
        caller = Caller()
        proc = start_door(root, caller)
        try:
            deadline = time.time() + 30
            while proc.poll() is None and time.time() < deadline:
                caller.pump(0.2)  # the probes are answered, the screens taken
            out, _ = proc.communicate(timeout=5)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        report = re.search(rb"Program terminated with error number +(\d+)\.", out)
        assert report, out
        assert proc.returncode == int(report.group(1))
        caller.pump(0.2)
        assert "Performing Monthly Maintenance Activities... Please wait." in caller.row(3)


def test_the_dos_shell_runs_after_the_callers_output_and_the_screen_comes_back():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        shell = os.path.join(root, "shell.sh")
        go = os.path.join(root, "go")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\necho SHELL RUNNING\nwhile [ ! -f %s ]; do sleep 0.1; done\n" % go)
        os.chmod(shell, 0o755)
        caller = Caller()
        unique = "vekshell%d" % os.getpid()
        pane = SysopPane(binary("VEKOIL") + " VEKOIL.CFG", cwd=root,
                         env={"VEKOIL_COM1": caller.path, "COMSPEC": shell},
                         name=unique, server=unique)
        try:
            answer(caller, "Press a key to continue", "x")
            caller.wait_for("Please Choose P, H, I, or Q")
            caller.pump(SETTLE)
            menu = game_cells(caller.screen)

            pane.keys("M-d")
            pane.wait_for("SHELL RUNNING")
            # The caller was sent the notice before the shell took the terminal.
            caller.pump(0.3)
            assert "Your sysop has dropped to DOS....." in caller.text()

            open(go, "w").close()
            pane.wait_for("Please Choose P, H, I, or Q")
            wait_until(lambda: caller.pump(0.3) is False, "the caller's line quiet")
            restored = game_cells(caller.screen)
            assert restored[:22] == menu[:22]
            assert restored[22][:78] == menu[22][:78]
            pane.leave_from_main_menu()
            pane.wait_for("EXIT=0")
        finally:
            pane.close()
            caller.hang_up()


def test_the_sysops_pane_changes_while_a_listing_runs_without_a_key_wait():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help(root, 2000)
        caller = Caller()
        unique = "veklive%d" % os.getpid()
        pane = SysopPane(binary("VEKOIL") + " VEKOIL.CFG", cwd=root,
                         env={"VEKOIL_COM1": caller.path}, name=unique, server=unique)
        try:
            start_listing(caller)
            # A slow line: the caller takes about 100 KB a second, so the listing runs for
            # seconds while the door waits on the line, never on a key.
            shown = []
            next_look = time.time()
            while END not in caller.raw[-200000:]:
                r, _, _ = select.select([caller.master], [], [], 5)
                assert r, "the listing stopped"
                caller.raw += os.read(caller.master, 4096)
                time.sleep(0.04)
                if time.time() >= next_look and END not in caller.raw[-200000:]:
                    next_look = time.time() + 0.15
                    screen = pane.capture()
                    if "HELP" in screen and "onstop" not in screen and screen not in shown:
                        shown.append(screen)
            assert len(shown) >= 3, "the pane changed %d times" % max(len(shown) - 1, 0)
            assert help_numbers(bytes(caller.raw)) == list(range(22, 2001))
        finally:
            pane.close()
            caller.hang_up()
