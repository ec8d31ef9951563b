"""The league's screens (and the title, the menus and the field) on every kind of caller's
terminal: lines of all 80 columns sit on
the same rows as on the door's own screen whether the terminal holds the wrap at the last
column (xterm and its family) or wraps at once (ANSI.SYS and BBS terminals), and no cell
is left to the terminal's default background (white on some)."""

import functools
import os
import tempfile

import league_fixture as lf
from after_game import answer_after_game
from door_session import answer, run_together
from league_door import BBSS, PRESS_A_KEY, SETTLE, bbs_row, make_league_bbs, write_league
from vekterm import (BbsStream, Caller, ImmediateWrapScreen, SysopPane, WhiteBackgroundScreen,
                     XtermStream, binary)

ENTRIES = {1: lf.Entry(1, "JANE CALLER", "07/22/95", 5, 12, 1234567),
           2: lf.Entry(2, "BOB NODE", "07/03/95", 2, 4, 5500),
           3: lf.Entry(3, "CY DRILLER", "07/11/95", 1, 1, 700)}

MODELS = {
    "xterm (wrap held)": None,
    "ANSI-BBS (immediate wrap)": (ImmediateWrapScreen, BbsStream),
    "white default background": (WhiteBackgroundScreen, XtermStream),
}


def caller_on(model):
    caller = Caller()
    if model is not None:
        screen_class, stream_class = model
        caller.screen = screen_class(80, 25)
        caller.screen.write_process_input = caller._reply
        caller.stream = stream_class(caller.screen)
    return caller


def league_screens_case(name, model):
    with tempfile.TemporaryDirectory() as root:
        make_league_bbs(root)
        write_league(root, ENTRIES)
        caller = caller_on(model)
        server = "vekfam%d_%d" % (os.getpid(), abs(hash(name)) % 10000)
        pane = SysopPane("sleep 0.5; " + binary("VEKOIL") + " VEKOIL.CFG", cwd=root,
                         env={"VEKOIL_COM1": caller.path}, name=server, server=server)
        try:
            def same_as_door(marker):
                caller.wait_for(marker)
                caller.pump(0.3)
                door = pane.wait_for(marker).splitlines()[:23]
                door += [""] * (23 - len(door))
                shown = caller.screen.display[:23]
                for row in range(23):
                    assert shown[row].rstrip() == door[row].rstrip(), "%s row %d:\n%s\n---\n%s" % (
                        name, row + 1, "\n".join(shown), "\n".join(door))
                if isinstance(caller.screen, WhiteBackgroundScreen):
                    assert caller.screen.default_background_cells(range(1, 24)) == [], name
                return shown

            def key(k):
                caller.pump(SETTLE)
                caller.type(k)

            same_as_door("Press a key to continue")
            key("x")
            same_as_door("Please Choose P, H, I, or Q")
            key("h")
            same_as_door("[ Score Menu ]")
            key("i")
            scores = same_as_door(PRESS_A_KEY.strip())
            # The header's eleven rows, three entries of two rows, an empty row, the rule and
            # the prompt.
            assert scores[12].rstrip() == bbs_row(*BBSS[0]).rstrip(), name
            assert scores[16].rstrip() == bbs_row(*BBSS[2]).rstrip(), name
            assert scores[17].strip() == "" and scores[18].strip() == "\u2580" * 79, name
            assert scores[19].strip() == PRESS_A_KEY.strip(), name
            key("x")
            caller.wait_for("[ Score Menu ]")
            key("o")
            bbs_list = same_as_door(PRESS_A_KEY.strip())
            # The header's four rows, the three BBSs after record 0, an empty row, the rule.
            assert [r.rstrip() for r in bbs_list[4:7]] == [bbs_row(*b).rstrip() for b in BBSS]
            assert bbs_list[7].strip() == "" and bbs_list[8].strip() == "\u2580" * 79, name
            assert bbs_list[9].strip() == PRESS_A_KEY.strip(), name
            key("x")
            caller.wait_for("[ Score Menu ]")
            key("q")
            answer(caller, "Please Choose P, H, I, or Q", "p")
            same_as_door("Your Choice >>")
            key("q")
            answer_after_game(caller, "Returning you to", "n")
            pane.wait_for("EXIT=0")
        finally:
            pane.close()
            caller.release_slave()
            if caller.master is not None:
                caller.hang_up()


def test_league_screens_on_every_terminal_family_as_on_the_doors_own():
    run_together({name: functools.partial(league_screens_case, name, model)
                  for name, model in MODELS.items()})
