"""A caller on a pseudo-terminal plays on the drilling field: its layout and colours,
a purchase with its price tags, and a whole game played by reading the screen."""

import contextlib
import os
import re
import tempfile

from door_session import make_bbs, start_game
from field_player import (BLACK, BLUE, BOARD, CYAN, DGREY, GREEN, LBLUE, LCYAN, LGREEN, LGREY, LRED,
                          RED, WHITE, YELLOW, FieldPlayer, leave_door, skipping_pauses,
                          type_after_drain, wait_fresh)
from vekterm import BbsScreen, BbsStream, ScreenReader


UNDRILLED = "\u00b0"  # cp437 248


def tag_text(lot):
    return " $%s,000 " % BOARD[lot][0]


def mismatches(caller, table):
    """The (col, row, text, colour) entries the screen does not show, each cell of a text
    in the colour given."""
    wrong = []
    for col, row, text, colour in table:
        shown = caller.at(col, row, len(text))
        colours = {caller.colour(col + i, row) for i in range(len(text))}
        if shown != text or colours != {colour}:
            wrong.append("(%d,%d) want %r %s, shown %r %s" % (col, row, text, colour, shown,
                                                              sorted(colours)))
    return wrong


def assert_cells(caller, table):
    wrong = mismatches(caller, table)
    assert not wrong, "\n".join(wrong) + "\nscreen:\n" + caller.text()


@contextlib.contextmanager
def door_on_field(faketime=None):
    """A door directory and a caller at the first choice line of a game; the door is
    killed if the test leaves it running."""
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = start_game(root, faketime=faketime)
        try:
            yield root, caller, proc
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def quit_game(caller, proc):
    """Q on the choice line, then out of the door."""
    caller.type("q")
    with skipping_pauses(caller):
        caller.wait_for("Would You Like To Play Another Game?")
    leave_door(caller, proc)


def test_new_field_shows_panels_labels_and_sites_in_place():
    with door_on_field(faketime="2027-01-21 10:00:00") as (_root, caller, proc):
        title = "[ Drilling Field ]"
        table = [
            # Drilling Field panel: title between two squares, shadow edge on every row.
            (30, 1, "\u25a0", (LGREEN, GREEN)), (31, 1, title, (YELLOW, GREEN)),
            (49, 1, "\u25a0", (LGREEN, GREEN)),
            # Band lines with the joins of the lot boundaries.
            (20, 6, "\u2534", (BLACK, GREEN)), (14, 6, "\u252c", (BLACK, GREEN)),
            (14, 11, "\u2534", (BLACK, GREEN)), (17, 11, "\u252c", (BLACK, GREEN)),
            (62, 11, "\u252c", (BLACK, GREEN)),
            # The lake.
            (27, 11, "\u2588" * 6, (BLUE, GREEN)), (27, 13, "\u2588" * 6, (BLUE, GREEN)),
            # Messages panel with its legend.
            (18, 17, "[ Messages ]", (YELLOW, RED)),
            # Player Stats panel: names, labels and the starting values.
            (56, 17, "[ Player Stats ]", (WHITE, CYAN)),
            (58, 18, "Jane", (YELLOW, CYAN)), (69, 18, "Slick", (YELLOW, CYAN)),
            (50, 19, "Gushers:", (WHITE, CYAN)), (52, 20, "Avail:", (WHITE, CYAN)),
            (52, 21, "Money:", (WHITE, CYAN)),
            (58, 19, "0" + " " * 9, (BLACK, LGREY)), (69, 19, "0" + " " * 9, (BLACK, LGREY)),
            (58, 20, "0" + " " * 9, (BLACK, LGREY)), (69, 20, "0" + " " * 9, (BLACK, LGREY)),
            (58, 21, "25,000    ", (BLACK, LGREY)), (69, 21, "25,000    ", (BLACK, LGREY)),
            # Status row: game number and play day (the date is the 21st).
            (2, 23, "Game #:", (WHITE, BLACK)), (10, 23, "1", (YELLOW, BLACK)),
            (21, 23, "Vek Oil v1.0", (DGREY, BLACK)),
            (65, 23, "Play Day:", (WHITE, BLACK)), (76, 23, "21st", (YELLOW, BLACK)),
            # The choice line of the caller's move.
            (3, 18, "[", (LRED, RED)), (4, 18, "D", (YELLOW, RED)), (5, 18, "]", (LRED, RED)),
            (6, 18, "rill, ", (WHITE, RED)), (12, 18, "[", (LRED, RED)),
            (13, 18, "B", (YELLOW, RED)), (14, 18, "]", (LRED, RED)),
            (15, 18, "uy Property,", (WHITE, RED)), (3, 19, "or ", (WHITE, RED)),
            (6, 19, "[", (LRED, RED)), (7, 19, "P", (YELLOW, RED)), (8, 19, "]", (LRED, RED)),
            (9, 19, "ass your turn", (WHITE, RED)), (3, 21, "Your Choice >> ", (YELLOW, RED)),
        ]
        for row, key, words in [(18, "I", "nformation"), (19, "H", "igh Scores"),
                                (20, "R", "edraw Screen"), (21, "Q", "uit")]:
            table += [(30, row, "[", (LRED, RED)), (31, row, key, (YELLOW, RED)),
                      (32, row, "]", (LRED, RED)), (33, row, words, (WHITE, RED))]
        for row in range(1, 17):
            table += [(1, row, "\u258c", (LGREEN, GREEN)), (80, row, "\u2590", (DGREY, GREEN))]
        for row in range(17, 23):
            table += [(1, row, "\u258c", (LRED, RED)), (47, row, "\u2590", (DGREY, RED))]
        for col, rows in [(20, (2, 5)), (32, (2, 5)), (47, (2, 5)), (59, (2, 5)),
                          (14, (7, 10)), (25, (7, 10)), (40, (7, 10)), (52, (7, 10)),
                          (68, (7, 10)), (17, (12, 15)), (44, (12, 15)), (62, (12, 15)),
                          (29, (14, 15))]:
            table += [(col, row, "\u2502", (BLACK, GREEN)) for row in range(rows[0], rows[1] + 1)]
        for row in range(2, 16):
            table.append((66, row, "\u2524\u251c", (DGREY, GREEN)))
        # Every lot number in yellow and all 72 sites undrilled in white.
        for lot, (_size, (lc, lr), _tag, sites) in BOARD.items():
            table.append((lc, lr, str(lot), (YELLOW, GREEN)))
            table += [(c, r, UNDRILLED, (WHITE, GREEN)) for c, r in sites]
        assert_cells(caller, table)
        assert sum(row.count(UNDRILLED) for row in caller.screen.display[:16]) == 72
        quit_game(caller, proc)


def test_purchase_shows_price_tags_then_marks_the_lot_as_the_callers():
    with door_on_field() as (_root, caller, proc):
        assert_cells(caller, [(c, r, UNDRILLED, (WHITE, GREEN)) for c, r in BOARD[1][3]])
        caller.type("b")
        caller.wait_for("Buy Which Property >>")
        # Every lot is for sale: each tag is " $<price> " black on light grey.
        assert_cells(caller, [(BOARD[lot][2][0], BOARD[lot][2][1], tag_text(lot), (BLACK, LGREY))
                              for lot in BOARD])
        assert_cells(caller, [(3, 18, "Buy Which Property >> ", (YELLOW, RED)),
                              (3, 20, "Property costs $1000", (WHITE, RED)),
                              (3, 21, "per well site", (WHITE, RED))])
        type_after_drain(caller, "3\r")
        caller.wait_for("You Bought Property 3")
        assert_cells(caller, [(39, 4, " 3", (BLACK, LGREY)), (58, 20, "4" + " " * 9, (BLACK, LGREY)),
                              (58, 21, "21,000    ", (BLACK, LGREY))])
        # The computer moves and the income is paid; then the next move is offered.
        wait_fresh(caller, "Your Choice >> ", len(caller.raw), skip=True)
        # The tags are gone: rows 5, 9 and 15 show the field again, with the sites the
        # tag of lot 1 covered (site 2 at column 8 row 5) back in place.
        for row in (5, 9, 15):
            assert "$" not in caller.row(row), caller.text()
            assert {caller.colour(col, row)[1] for col in range(1, 81)} == {GREEN}, caller.text()
        assert_cells(caller, [(8, 5, UNDRILLED, (WHITE, GREEN)), (18, 5, UNDRILLED, (WHITE, GREEN)),
                              (39, 4, " 3", (BLACK, LGREY))])
        # The computer bought exactly one lot: its number is black on green.
        computer_lots = [lot for lot, (_s, (lc, lr), _t, _p) in BOARD.items()
                         if caller.colour(lc + (1 if lot < 10 else 0), lr) == (BLACK, GREEN)]
        assert len(computer_lots) == 1, caller.text()
        theirs = computer_lots[0]

        # Next turn: tags only on the lots still for sale; the computer's lot is refused.
        mark = len(caller.raw)
        caller.type("b")
        wait_fresh(caller, "Buy Which Property >> ", mark)
        for lot, (_s, _l, (tc, tr), _p) in BOARD.items():
            if lot in (3, theirs):
                assert "$" not in caller.at(tc, tr, len(tag_text(lot))), (lot, caller.text())
            else:
                assert_cells(caller, [(tc, tr, tag_text(lot), (BLACK, LGREY))])
        mark = type_after_drain(caller, "%d\r" % theirs)
        wait_fresh(caller, "Buy Which Property >> ", mark)
        assert "Slick already owns that" in caller.raw[mark:].decode("cp437")
        assert "Property!!!  Try again." in caller.raw[mark:].decode("cp437")
        # 0 leaves the purchase: the tags go and the same move is offered again.
        mark = type_after_drain(caller, "0\r")
        wait_fresh(caller, "Your Choice >> ", mark)
        assert "$" not in "".join(caller.row(row) for row in (5, 9, 15)), caller.text()
        assert_cells(caller, [(58, 21, "21,000    ", (BLACK, LGREY))])
        quit_game(caller, proc)


class Rendered(ScreenReader):
    """A screen rendered from bytes already received, read like the caller's."""

    def __init__(self, data):
        self.screen = BbsScreen(80, 25)
        BbsStream(self.screen).feed(data.decode("cp437"))


def field_before_summary(caller):
    """The field as it stood when the game ended, rendered from the bytes before the
    summary screen cleared it."""
    summary = caller.raw.rindex(b"[ Game Summary ]")
    clear = caller.raw.rindex(b"\x1b[2J", 0, summary)
    return Rendered(bytes(caller.raw[:clear]))


def test_whole_game_played_to_its_summary():
    with door_on_field() as (root, caller, proc):
        player = FieldPlayer(caller)
        player.play()
        print("game ended:", check_summary(caller, player), "after", player.moves, "answers")
        leave_door(caller, proc)
        with open(os.path.join(root, "VEKOIL.1"), "rb") as f:
            assert f.read().count(b"played game number 1 for day") == 1


def check_summary(caller, player):
    raw = bytes(caller.raw)
    frame = (LBLUE, BLUE)
    table = [(32, 5, "[ Game Summary ]", (YELLOW, BLUE)),
             (38, 8, "\u2500" * 11, (YELLOW, BLUE)), (53, 8, "\u2500" * 11, (YELLOW, BLUE)),
             (58, 14, "N/A", (WHITE, BLUE))]
    for row, label in [(9, "Total Wells:"), (10, "Producing Wells:"), (11, "Capped Wells:"),
                       (12, "Money Won This Game:"), (14, "Total Money To Date:")]:
        table.append((32 - len(label), row, label, (YELLOW, BLUE)))
    for row in range(5, 19):
        table += [(9, row, "\u258c", frame), (71, row, "\u2590", (DGREY, BLUE))]
    assert_cells(caller, table)
    assert caller.at(38, 7, 10).strip() == "Jane" and caller.at(53, 7, 10).strip() == "Slick"
    assert caller.row(20).strip() == "Presss a key to continue..."
    assert caller.colour(40, 20) == (WHITE, BLACK)

    def value(col, row, width):
        assert {caller.colour(col + i, row) for i in range(width)} == {(LCYAN, BLUE)}
        return int(caller.at(col, row, width).strip().lstrip("$").replace(",", ""))

    field = field_before_summary(caller)
    bought = {
        "Jane": [int(n) for n in re.findall(rb"You Bought Property (\d+)", raw)],
        "Slick": [int(n) for n in re.findall(rb"Slick Bought(?:\x1b\[[0-9;]*[Hm])*Property (\d+)",
                                             raw)],
    }
    conceded = b"You must conceede the game!" in raw
    gave_up = b"Slick gives up!" in raw
    money = {}
    for name, wells_col, money_col, field_col in [("Jane", 44, 37, 58), ("Slick", 59, 52, 69)]:
        total, producing, capped = (value(wells_col, row, 3) for row in (9, 10, 11))
        money[name] = value(money_col, 12, 10)
        avail = int(field.at(field_col, 20, 10).strip())
        assert total == sum(BOARD[lot][0] for lot in bought[name]), (name, bought, caller.text())
        assert producing == int(field.at(field_col, 19, 10).strip()), (name, caller.text())
        assert capped == total - avail - producing, (name, caller.text())
        last_money = int(field.at(field_col, 21, 10).strip().replace(",", ""))
        zeroed = conceded if name == "Jane" else gave_up
        assert money[name] == (0 if zeroed else last_money), (name, caller.text())
    assert value(32, 14, 15) == money["Jane"]  # the first game of a new player
    winner = "Slick" if money["Slick"] > money["Jane"] else "Jane"
    assert caller.at(12, 16, 56).strip() == "The Winner of This Game Was " + winner
    assert {caller.colour(12 + i, 16) for i in range(56)} == {(WHITE, BLUE)}
    if conceded:
        return "conceded"
    if gave_up:
        return "computer gave up"
    if player.quit:
        return "caller had no move"
    return "money %d / %d" % (money["Jane"], money["Slick"])
