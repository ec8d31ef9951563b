"""Each caller's character set found by the door: a terminal that decodes UTF-8 and one
that decodes code page 437 on the same telnet node, neither given a setting, each see
the screens in their own set from the title on and type an accented name in it; a
terminal that answers no probe gets code page 437 as before."""

import codecs
import os
import socket
import tempfile
import time

import league_fixture as lf
from after_game import answer_after_game
from door_session import answer, finish, start_door, make_bbs
from league_door import PRESS_A_KEY, SETTLE, make_league_bbs, write_league
from telnet_link import TelnetNode, door_pids
from vekterm import Caller, TelnetCaller

WARNING = "does not appear to support ANSI"


def logon(caller, name):
    caller.wait_for("Please enter your name:")
    caller.type(name)
    caller.send(b"\r\0")


def both_see(callers, text, key=None):
    """Waits for `text` on every caller's screen; the screens must be the same cell for
    cell (characters and colours). Then each types `key`."""
    for c in callers:
        c.wait_for(text)
        c.pump(0.3)
    first, second = callers
    assert first.screen.display == second.screen.display, "\n".join(
        ["%s:" % first.encoding] + first.screen.display + ["%s:" % second.encoding] +
        second.screen.display)
    # The colours of every cell (a blank's foreground shows nothing).
    for row in range(1, 25):
        for col in range(1, 81):
            a, b = first.colour(col, row), second.colour(col, row)
            if first.at(col, row, 1) == " ":
                a, b = a[1], b[1]
            assert a == b, (col, row)
    shown = list(first.screen.display)
    if key is not None:
        for c in callers:
            c.pump(SETTLE)
            c.type(key)
    return shown


def no_foreign_glyphs(screen):
    """Nothing of a UTF-8 sequence read as code page 437, nor a broken character."""
    text = "\n".join(screen)
    for broken in ("\ufffd", "\u252c\u00f3", "\u251c\u00ac", "\u00e2\u2013"):  # � ┬ó ├¬ â–
        assert broken not in text, text


def test_utf8_and_code_page_437_callers_on_one_node():
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        make_league_bbs(root)
        write_league(root, {1: lf.Entry(1, "JANE CALLER", "07/22/95", 5, 12, 1234567)})
        node = TelnetNode(root)
        callers = []
        try:
            for encoding in ("utf-8", "cp437"):
                callers.append(TelnetCaller(socket.create_connection(("127.0.0.1", node.port)),
                                            encoding=encoding))
            # A UTF-8 terminal shows a byte that is no UTF-8 (the logon's marks, sent
            # before the door knows the set) as a replacement character.
            callers[0]._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
            logon(callers[0], "José Utf")
            logon(callers[1], "José Cp")
            title = both_see(callers, "Press a key to continue", "x")
            assert any(ch in "".join(title) for ch in "═║╔▀█"), "\n".join(title)
            no_foreign_glyphs(title)
            assert len(door_pids(root)) == 2
            # Only the second probe's bytes came through as they stand to the UTF-8 caller.
            assert callers[0].raw.count(b"\xc2\xa2\x1b[6n") == 1

            both_see(callers, "Please Choose P, H, I, or Q", "h")
            both_see(callers, "[ Score Menu ]", "i")
            scores = both_see(callers, PRESS_A_KEY.strip(), "x")
            assert "InterBBS High Scores" in "\n".join(scores)
            assert "\u25a0" in "\n".join(scores)  # ■
            no_foreign_glyphs(scores)
            both_see(callers, "[ Score Menu ]", "o")
            bbs_list = both_see(callers, PRESS_A_KEY.strip(), "x")
            assert "Oil Patch BBS" in "\n".join(bbs_list)
            both_see(callers, "[ Score Menu ]", "q")

            both_see(callers, "Please Choose P, H, I, or Q", "p")
            field = both_see(callers, "Your Choice >>")
            no_foreign_glyphs(field)
            for c in callers:
                c.pump(SETTLE)
                c.type("q")
            for c in callers:
                answer_after_game(c, "Thanks for Playing", "n")
        finally:
            for c in callers:
                c.hang_up()
            node.stop()
        with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
            players = f.read().upper()
        # Both accented names in code page 437 (é is 82h).
        assert players.count(b"JOS\x82") == 2, players


def test_a_terminal_answering_no_probe_gets_code_page_437_as_before():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller = Caller(answer_ansi=False)
        proc = start_door(root, caller)
        try:
            caller.wait_for(WARNING, timeout=15)
            answer(caller, "Would You Like To Continue?", "y")
            caller.wait_for("Press a key to continue", timeout=15)
            # No character-set probe, and the door's bytes as code page 437.
            assert b"\xc2\xa2" not in caller.raw
            assert caller.raw.count(b"\x1b[6n") == 2
            assert b"\xdf" * 20 in caller.raw
        finally:
            proc.kill()
            proc.wait()
            caller.release_slave()
            caller.hang_up()


def test_serial_callers_each_get_their_set_from_the_title_on():
    """A UTF-8 and a code page 437 terminal on the port of a door each, no setting: the
    same screens, the drop file's accented name among them."""
    with tempfile.TemporaryDirectory() as root_utf8, tempfile.TemporaryDirectory() as root_437:
        callers, procs = [], []
        try:
            for root, encoding in ((root_utf8, "utf-8"), (root_437, "cp437")):
                make_bbs(root, user="Jos\u00e9 Caller")
                callers.append(Caller(encoding=encoding))
                procs.append(start_door(root, callers[-1]))
            title = both_see(callers, "Press a key to continue", "x")
            no_foreign_glyphs(title)
            both_see(callers, "Please Choose P, H, I, or Q", "p")
            field = both_see(callers, "Your Choice >>")
            assert "Jos\u00e9" in "\n".join(field)
            no_foreign_glyphs(field)
        finally:
            for proc in procs:
                proc.kill()
                proc.wait()
            for c in callers:
                c.release_slave()
                c.hang_up()
