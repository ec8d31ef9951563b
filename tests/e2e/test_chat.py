"""The sysop chats with a caller in the middle of a game, on a split screen."""

import os
import tempfile
import time

from chat_screen import DIVIDER, game_cells, wait_until
from door_session import make_bbs
from pane_view import PaneView
from vekterm import Caller, SysopPane, binary

SETTLE = 0.4  # the title and the main menu throw away keys typed before they wait


class Ends:
    """The caller's and the sysop's screen, looked at together."""

    def __init__(self, caller, pane):
        self.caller, self.pane = caller, pane

    def rows(self, first, last):
        """Rows `first` to `last` of the caller's screen and of the sysop's."""
        self.caller.pump(0.1)
        view = PaneView(self.pane)
        return ([self.caller.row(r) for r in range(first, last + 1)],
                [view.row(r) for r in range(first, last + 1)])

    def wait_rows(self, first, expected):
        """Waits until both screens show `expected` (lines padded to 80) from row `first`."""
        want = [line.ljust(80) for line in expected]
        last = first + len(want) - 1
        seen = []

        def same():
            seen[:] = self.rows(first, last)
            return seen[0] == want and seen[1] == want
        try:
            wait_until(same, "rows %d-%d" % (first, last))
        except AssertionError:
            raise AssertionError("rows %d-%d: wanted %r\ncaller %r\nsysop %r" %
                                 (first, last, want, seen[0], seen[1]))

    def colours(self, cells):
        view = PaneView(self.pane)
        return ([self.caller.colour(c, r) for c, r in cells],
                [view.colour(c, r) for c, r in cells])


def to_the_field(caller, pane):
    """From the title to the field, the door's own screen there too."""
    caller.wait_for("Press a key to continue")
    time.sleep(SETTLE)
    caller.type("x")
    caller.wait_for("Please Choose P, H, I, or Q")
    time.sleep(SETTLE)
    caller.type("p")
    caller.wait_for("Your Choice >>")
    pane.wait_for("Your Choice >>")


def test_split_screen_chat_and_the_game_screen_restored_at_both_ends():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller = Caller()
        pane = SysopPane(binary("VEKOIL") + " VEKOIL.CFG", cwd=root,
                         env={"VEKOIL_COM1": caller.path}, name="vekchat%d" % os.getpid())
        ends = Ends(caller, pane)
        try:
            to_the_field(caller, pane)
            caller.pump(0.5)
            game_caller = game_cells(caller.screen)
            game_cursor = caller.cursor()
            game_sysop = PaneView(pane)
            game_sysop_cells = game_cells(game_sysop.screen)

            # F10: both screens cleared, the divider on row 11, the sysop's cursor at the top.
            pane.keys("F10")
            ends.wait_rows(1, [""] * 10 + [DIVIDER] + [""] * 10)
            assert caller.cursor() == (1, 1)
            divider_colours = [(14, 0), (14, 0), (10, 0), (10, 0), (14, 0), (14, 0)]
            assert ends.colours([(c, 11) for c in (1, 33, 34, 44, 45, 80)]) == \
                (divider_colours, divider_colours)

            # 80 characters without a space: the 80th starts the next row.
            pane.keys("-l", "a" * 79 + "b")
            ends.wait_rows(1, ["a" * 79, "b"])
            assert ends.colours([(1, 1), (1, 2)]) == ([(15, 0)] * 2, [(15, 0)] * 2)

            # The caller's word across column 80 moves whole to the next row with the key typed.
            caller.type("x" * 70 + " wordwraps", pause=0.01)
            ends.wait_rows(12, ["x" * 70, "wordwraps"])
            assert ends.colours([(1, 12), (1, 13)]) == ([(11, 0)] * 2, [(11, 0)] * 2)

            # Enter on row 10: rows 7 to 10 come back on rows 1 to 4, typing goes on at row 5.
            keys = ["Enter"]
            for n in range(3, 11):
                keys += ["line%d" % n, "Enter"]
            pane.keys(*keys)
            pane.keys("-l", "after")
            ends.wait_rows(1, ["line7", "line8", "line9", "line10", "after"] + [""] * 5)
            ends.wait_rows(12, ["x" * 70, "wordwraps"])

            # A space in column 79 goes to the next row instead of being written.
            pane.keys("-l", "y" * 73 + " z")
            ends.wait_rows(5, ["after" + "y" * 73, "z"])

            # The caller's ESC is passed on like any character and ends nothing.
            caller.type("\x1bqstill here", pause=0.01)
            pane.wait_for("still here")
            assert b"\x1bqstill here" in bytes(caller.raw)
            assert PaneView(pane).row(13).startswith("wordwraps←qstill here")
            assert "still here" in caller.row(13)
            pane.keys("-l", "!")
            ends.wait_rows(6, ["z!"])
            ends.wait_rows(11, [DIVIDER])

            # The sysop's ESC: the game screen back at both ends, but for columns 79 and 80
            # of row 23, which are left out so the caller's screen does not scroll.
            pane.keys("Escape")
            caller.wait_for("Your Choice >>")
            pane.wait_for("Your Choice >>")
            wait_until(lambda: caller.pump(0.3) is False, "the caller's line quiet")
            restored_caller = game_cells(caller.screen)
            assert restored_caller[:22] == game_caller[:22]
            assert restored_caller[22][:78] == game_caller[22][:78]
            assert caller.cursor() == game_cursor
            restored_sysop = PaneView(pane)
            restored_sysop_cells = game_cells(restored_sysop.screen)
            assert restored_sysop_cells[:22] == game_sysop_cells[:22]
            assert restored_sysop_cells[22][:78] == game_sysop_cells[22][:78]
            assert restored_sysop.row(24) == game_sysop.row(24)

            # The game goes on where it was.
            caller.type("q")
            caller.wait_for("The Winner of This Game Was Jane")
            pane.keys("F9")
            pane.wait_for("EXIT=0")
        finally:
            pane.close()
            caller.hang_up()


def test_after_chat_a_wider_callers_screen_is_the_screen_r_draws():
    """On a caller's terminal of 100 columns the game screen repainted after chat is
    the one the caller's R draws: every row is positioned, nothing relies on a wrap
    at column 80."""
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller = Caller(cols=100)
        pane = SysopPane(binary("VEKOIL") + " VEKOIL.CFG", cwd=root,
                         env={"VEKOIL_COM1": caller.path}, name="vekchat100%d" % os.getpid())
        try:
            to_the_field(caller, pane)
            pane.keys("F10")
            caller.wait_for(DIVIDER.strip())
            pane.keys("-l", "hello wide terminal")
            caller.wait_for("hello wide terminal")
            pane.keys("Escape")
            caller.wait_for("Your Choice >>")
            wait_until(lambda: caller.pump(0.3) is False, "the caller's line quiet")
            after_chat = list(caller.screen.display)
            caller.type("r")
            wait_until(lambda: caller.pump(0.3) is False, "the caller's line quiet")
            after_r = list(caller.screen.display)
            assert after_chat[:22] == after_r[:22]
            assert after_chat[22][:78] == after_r[22][:78]
            assert all(row[80:].strip() == "" for row in after_chat[:23]), after_chat
            pane.keys("F9")
            pane.wait_for("EXIT=0")
        finally:
            pane.close()
            caller.hang_up()
