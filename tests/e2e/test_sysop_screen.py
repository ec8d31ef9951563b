"""The sysop's side: a local logon in a tmux pane, the status rows, and the terminal restored."""

import os
import tempfile

from door_session import make_bbs
from vekterm import SysopPane, binary, checked_terminal, terminal_check


def test_local_logon_shows_the_door_and_restores_the_terminal():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root, games_per_day="3")
        stty_file = os.path.join(root, "stty")
        command = checked_terminal(binary("VEKOIL") + " VEKOIL.CFG /L", stty_file)
        pane = SysopPane(command, cwd=root, name="veksysop%d" % os.getpid())
        try:
            pane.wait_for("Please enter your name:")
            pane.keys("Sam Sysop", "Enter")
            screen = pane.wait_for("Press a key to continue")
            assert "Sam Sysop" in screen.splitlines()[23]
            assert "(LOCAL)" in screen.splitlines()[24]
            assert "Time Left : 60" in screen.splitlines()[24]
            pane.keys("x")
            pane.wait_for("Please Choose P, H, I, or Q")
            pane.keys("Home")
            pane.wait_for("[F6] Take 5 Minutes")
            pane.keys("Home")
            pane.wait_for("Security Level: 0")
            pane.leave_from_main_menu()
            code, before, after = terminal_check(stty_file)
            assert code == 0
            assert before == after
        finally:
            pane.close()
