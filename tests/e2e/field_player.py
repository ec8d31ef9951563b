"""The drilling field as the caller sees it (its board and colours) and a player that
reads it to play a whole game, skipping the game's pauses."""

import contextlib
import os
import select
import threading
import time

from door_session import finish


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


SKIP = b"\x01"  # a key every prompt of the game ignores; it ends the pause under way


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
