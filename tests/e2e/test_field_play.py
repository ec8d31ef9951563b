"""A caller on a pseudo-terminal plays on the drilling field: its layout and colours,
a purchase with its price tags, and a whole game played by reading the screen."""

import contextlib
import os
import re
import select
import tempfile
import threading
import time

from test_door_session import finish, make_bbs, start_game
from vekterm import BbsScreen, BbsStream, ScreenReader

# PC colours by name.
BLACK, BLUE, GREEN, CYAN, RED = 0, 1, 2, 3, 4
LGREY, DGREY, LBLUE, LGREEN, LCYAN, LRED, YELLOW, WHITE = 7, 8, 9, 10, 11, 12, 14, 15

# The board: lot -> (size, label position, price tag position, site positions).
BOARD = {
    1: (4, (11, 4), (8, 5), [(4, 2), (8, 5), (13, 3), (18, 5)]),
    2: (2, (26, 4), (23, 5), [(22, 3), (25, 4)]),
    3: (4, (39, 4), (36, 5), [(33, 4), (35, 5), (38, 3), (44, 4)]),
    4: (4, (53, 4), (50, 5), [(49, 2), (50, 4), (55, 5), (56, 3)]),
    5: (5, (70, 4), (67, 5), [(61, 4), (63, 2), (70, 2), (74, 5), (77, 3)]),
    6: (3, (8, 8), (5, 9), [(6, 8), (8, 7), (13, 9)]),
    7: (3, (19, 8), (16, 9), [(18, 10), (20, 7), (23, 10)]),
    8: (5, (32, 8), (29, 9), [(26, 9), (31, 10), (33, 7), (36, 9), (38, 7)]),
    9: (5, (46, 8), (42, 9), [(41, 10), (42, 8), (44, 7), (45, 9), (50, 10)]),
    10: (5, (59, 8), (57, 9), [(54, 7), (56, 9), (59, 10), (63, 7), (64, 9)]),
    11: (4, (73, 8), (70, 9), [(70, 8), (71, 10), (75, 9), (76, 7)]),
    12: (5, (8, 14), (6, 15), [(5, 15), (6, 12), (11, 12), (12, 14), (15, 13)]),
    13: (4, (22, 14), (20, 15), [(20, 14), (21, 13), (24, 12), (27, 14)]),
    14: (5, (36, 14), (34, 15), [(32, 15), (34, 13), (36, 12), (38, 13), (42, 15)]),
    15: (8, (52, 14), (50, 15), [(45, 14), (46, 12), (46, 15), (50, 13), (55, 15), (56, 13),
                                 (58, 12), (61, 15)]),
    16: (6, (71, 14), (68, 15), [(64, 13), (65, 15), (70, 15), (73, 12), (75, 13), (77, 15)]),
}

UNDRILLED = "\u00b0"  # cp437 248

SKIP = b"\x01"  # a key every prompt of the game ignores; it ends the pause under way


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


class PauseSkipper:
    """Keeps pressing SKIP in the background so that the game's pauses end at once.
    A prompt that drains typed-ahead keys would also drain an answer typed amid the
    presses, so answers are typed while the presses are held back."""

    def __init__(self, caller, every=0.005):
        self.caller = caller
        self.every = every
        self.stop = threading.Event()
        self.pressing = threading.Event()
        self.pressing.set()
        self.thread = threading.Thread(target=self._press, daemon=True)

    def _press(self):
        while not self.stop.is_set():
            if self.pressing.is_set():
                _, writable, _ = select.select([], [self.caller.master], [], 0.05)
                if writable:
                    try:
                        os.write(self.caller.master, SKIP)
                    except OSError:
                        return
            self.stop.wait(self.every)

    def answer(self, keys):
        """Types `keys` once the door has finished draining the presses."""
        self.pressing.clear()
        time.sleep(0.05)
        self.caller.type(keys, pause=0.01)
        self.pressing.set()


@contextlib.contextmanager
def skipping_pauses(caller):
    skipper = PauseSkipper(caller)
    skipper.thread.start()
    try:
        yield skipper
    finally:
        skipper.stop.set()
        skipper.thread.join()


def quit_game(caller, proc):
    """Q on the choice line, then out of the door."""
    caller.type("q")
    with skipping_pauses(caller):
        caller.wait_for("Would You Like To Play Another Game?")
    leave_door(caller, proc)


def leave_door(caller, proc):
    """Answers no to every question after a game and expects the thanks screen and exit 0."""
    questions = ["Would You Like To Play Another Game?", "Would You Like To Play Make Up Days?",
                 "Would You Like To View The Scores?",
                 "Would You Like To Leave The Sysop Feedback?"]
    mark = 0
    deadline = time.time() + 30
    with skipping_pauses(caller) as skipper:
        while time.time() < deadline:
            caller.pump(0.1)
            if b"Thanks for Playing Vek Oil, Jane" in caller.raw:
                assert finish(proc) == 0
                return
            fresh = caller.raw[mark:].decode("cp437")
            for q in questions:
                if q in fresh:
                    mark = len(caller.raw)
                    skipper.answer("n")
                    break
    raise AssertionError("door never reached its thanks screen; screen:\n" + caller.text())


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


def wait_fresh(caller, text, mark, skip=False, timeout=30):
    """Waits until the door writes `text` after byte `mark` of its output."""
    deadline = time.time() + timeout
    with contextlib.ExitStack() as stack:
        if skip:
            stack.enter_context(skipping_pauses(caller))
        while text.encode("cp437") not in caller.raw[mark:]:
            assert time.time() < deadline, "door never wrote %r; screen:\n%s" % (text, caller.text())
            caller.pump(0.05)
    caller.pump(0.05)


def type_after_drain(caller, keys):
    """Types an answer to a prompt that first drains typed-ahead keys; returns the output
    mark before the answer."""
    time.sleep(0.2)
    mark = len(caller.raw)
    caller.type(keys)
    return mark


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


class Snapshot:
    """One reading of the caller's screen, so that a decision sees one state."""

    def __init__(self, caller):
        self.lines = caller.screen.display
        self.caller = caller

    def at(self, col, row, length):
        return self.lines[row - 1][col - 1:col - 1 + length]

    def colour(self, col, row):
        return self.caller.colour(col, row)

    def number(self, col, row):
        return int(self.at(col, row, 10).strip().replace(",", ""))

    def stats(self):
        """The caller's Gushers, Avail and Money fields."""
        return self.number(58, 19), self.number(58, 20), self.number(58, 21)

    def unowned(self):
        return [lot for lot, (_s, (lc, lr), _t, _p) in BOARD.items()
                if self.colour(lc, lr) == (YELLOW, GREEN)]

    def lots_to_drill(self):
        return [lot for lot, (_s, (lc, lr), _t, _p) in BOARD.items()
                if self.colour(lc + (1 if lot < 10 else 0), lr) == (BLACK, LGREY)]

    def affordable(self, money):
        return sorted((lot for lot in self.unowned() if BOARD[lot][0] * 1000 <= money),
                      key=lambda lot: BOARD[lot][0])


class FieldPlayer:
    """Plays the caller's side by reading the field: drills while it has wells, buys the
    largest lot it can pay for when it has none, passes when it may, and quits only when
    the rules leave it no move at all."""

    def __init__(self, caller):
        self.caller = caller
        self.mark = 0  # where the door's output after the last answer begins
        self.answered_at = time.time()
        self.raw_at_answer = 0
        self.moves = 0
        self.quit = False
        self.went_deeper = False

    def choose(self, view):
        gushers, avail, money = view.stats()
        if avail >= 1:
            return "d"
        if money >= 2000 and view.affordable(money):
            return "b"
        if (money < 5000 and gushers > 0) or (money < 3000 and gushers == 0) or not view.unowned():
            return "p"
        self.quit = True
        return "q"

    def answer_for(self, view):
        """The prompt the door waits at and the keys that answer it, or None."""
        if view.at(3, 21, 15) == "Your Choice >> ":
            return "Your Choice >> ", self.choose(view)
        if view.at(3, 21, 23) == "How many wells? (1-2)>>":
            _, avail, money = view.stats()
            return "How many wells?", ("2" if avail >= 2 and money >= 8000 else "1") + "\r"
        if view.at(3, 21, 18) == "Which Property >> ":
            lots = view.lots_to_drill()
            return "Which Property >> ", "%d\r" % (lots[0] if lots else 0)
        if view.at(3, 21, 26) == "Press Enter to Choose Well":
            return "Press Enter to Choose Well", "\r"
        if view.at(3, 19, 27) == "Do youz wanna drill deeper?":
            # Deeper once a game; each answer costs the door a fixed quarter second.
            deeper = not self.went_deeper and view.stats()[2] >= 5000
            self.went_deeper = True
            return "Do youz wanna drill deeper?", "y" if deeper else "n"
        if view.at(3, 18, 22) == "Buy Which Property >> ":
            lots = view.affordable(view.stats()[2])
            return "Buy Which Property >> ", "%d\r" % (lots[-1] if lots else 0)
        return None

    def play(self, move_cap=400, timeout=90):
        """Answers prompts until the door asks for another game."""
        c = self.caller
        deadline = time.time() + timeout
        with skipping_pauses(c) as skipper:
            while time.time() < deadline:
                c.pump(0.02)
                if b"Would You Like To Play Another Game?" in c.raw[self.mark:]:
                    return
                found = self.answer_for(Snapshot(c))
                if found is None:
                    continue
                prompt, keys = found
                fresh = prompt.encode("cp437") in c.raw[self.mark:]
                # A prompt drawn before the last answer counts again only if the door
                # has stayed silent since (the answer was lost).
                lost = time.time() - self.answered_at > 5 and len(c.raw) == self.raw_at_answer
                if not (fresh or lost):
                    continue
                assert self.moves < move_cap, "no end after %d answers; screen:\n%s" % (
                    self.moves, c.text())
                self.mark = len(c.raw)
                skipper.answer(keys)
                self.raw_at_answer = len(c.raw)
                self.answered_at = time.time()
                self.moves += 1
        raise AssertionError("game did not end in %ds; screen:\n%s" % (timeout, c.text()))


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
