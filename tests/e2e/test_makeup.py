"""Make-up days: when they are offered, the calendar a caller sees, and the day a game is booked on."""

import datetime
import os
import tempfile
import time

import pytest

from door_session import answer, finish, make_bbs, start_door
from records_fixture import Player, read_players, write_players
from vekterm import Caller

MAKE_UP_QUESTION = "Would You Like To Play Make Up Days?"
SCORES_QUESTION = "Would You Like To View The Scores?"

# The configuration of make_bbs: three extra days after the 5th; one game a day.
GAMES_PER_DAY = "1"


def glyphs(*codes):
    return bytes(codes).decode("cp437")


BAR = glyphs(179)
DASHES = glyphs(196) * 4


def grid_line(left, joint, right):
    return glyphs(left) + glyphs(joint).join([DASHES] * 7) + glyphs(right)


def faketime_of(date):
    return date.strftime("%Y-%m-%d") + " 10:00:00"


def jane(date, days, extra_days_left=3):
    """The caller's record: today's game used up, `days` of the month played."""
    return Player("JANE", "CALLER", date.strftime("%m/%d/%y"), extra_days_left=extra_days_left,
                  games_left=0, days_played=len(days), games_played=len(days),
                  total_money=25000 * len(days), days=days)


class Session:
    """A door run under faketime for the caller Jane Caller; killed if the test fails."""

    def __init__(self, root, date):
        self.caller = Caller()
        self.proc = start_door(root, self.caller, faketime=faketime_of(date))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def to_main_menu_and_play(self):
        answer(self.caller, "Press a key to continue", "x")
        answer(self.caller, "Please Choose P, H, I, or Q", "p")

    def quit_game(self):
        """Quits the game on the field at once; returns the caller's money of the summary."""
        answer(self.caller, "Your Choice >>", "q")
        self.caller.wait_for("The Winner of This Game Was")
        money = int(self.caller.at(37, 12, 10).strip().lstrip("$").replace(",", ""))
        self.caller.type("x")
        return money

    def leave(self):
        answer(self.caller, SCORES_QUESTION, "n")
        answer(self.caller, "Would You Like To Leave The Sysop Feedback?", "n")
        self.caller.wait_for("Thanks for Playing Vek Oil, Jane")
        assert finish(self.proc) == 0

    def open_calendar(self):
        answer(self.caller, MAKE_UP_QUESTION, "y")
        self.caller.wait_for("Enter 99 to exit")
        time.sleep(0.3)  # the entry throws away keys typed before it reads

    def enter_day(self, entry, message):
        """Enters a refused day and waits until the message is wiped and the entry asked again."""
        caller = self.caller
        caller.type(entry + "\r")
        caller.wait_for(message)
        assert caller.at(30, 22, 30).rstrip() == message
        assert caller.colour(30, 22) == (12, 0)
        deadline = time.time() + 10
        while caller.at(30, 22, 30).strip() and time.time() < deadline:
            caller.pump(0.1)
        assert not caller.at(30, 22, 30).strip(), caller.text()
        time.sleep(0.3)  # the entry throws away keys typed before it reads


@pytest.mark.parametrize("day, offered", [(5, False), (6, True)])
def test_make_up_days_offered_only_after_the_extra_start_day(day, offered):
    date = datetime.date(2026, 5, day)
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root, games_per_day=GAMES_PER_DAY)
        yesterday = Player("JANE", "CALLER", "05/%02d/26" % (day - 1), 3, 0, 1, 1, 25000, [day - 1])
        write_players(root, [yesterday])
        with Session(root, date) as s:
            s.to_main_menu_and_play()
            s.quit_game()
            if offered:
                s.caller.wait_for(MAKE_UP_QUESTION)
                assert s.caller.at(2, 23, 45) == MAKE_UP_QUESTION.rjust(45)
                assert s.caller.colour(2 + 45 - len(MAKE_UP_QUESTION), 23) == (2, 0)
                s.caller.type("n")
            else:
                s.caller.wait_for(SCORES_QUESTION)
                assert "Make Up" not in s.caller.raw.decode("cp437")
            s.leave()


def expected_calendar(date, played):
    """Rows 2 to the bottom line of the calendar of `date`'s month, from column 23, and the
    day cells as (column, row, open)."""
    first = date.replace(day=1)
    next_month = (first + datetime.timedelta(days=32)).replace(day=1)
    days = (next_month - first).days
    lead = (first.weekday() + 1) % 7  # cells before the 1st: 0 when it is a Sunday
    slots = [None] * lead + list(range(1, days + 1))
    slots += [None] * (-len(slots) % 7)
    rows = {2: " " * 14 + first.strftime("%b %Y"),
            3: glyphs(218) + glyphs(196) * 34 + glyphs(191),
            4: BAR + " S    M    Tu   W    Th   F    S  " + BAR,
            5: grid_line(195, 194, 180)}
    cells = []
    weeks = len(slots) // 7
    for week in range(weeks):
        row = 6 + 2 * week
        text = BAR
        for slot, day in enumerate(slots[week * 7:week * 7 + 7]):
            if day is None:
                text += "    " + BAR
                continue
            is_open = day <= date.day and day not in played
            text += "%2d %s" % (day, "o" if is_open else "x") + BAR
            cells.append((24 + 5 * slot, row, is_open))
        rows[row] = text
        if week + 1 < weeks:
            rows[row + 1] = grid_line(195, 197, 180)
    rows[6 + 2 * weeks - 1] = grid_line(192, 193, 217)
    return rows, cells, lead


@pytest.mark.parametrize("date", [datetime.date(2026, 3, 10), datetime.date(2026, 1, 10)],
                         ids=["starts-on-sunday", "ends-on-saturday"])
def test_calendar_shows_the_month_with_playable_days(date):
    played = [2, 4, 10]
    rows, cells, lead = expected_calendar(date, played)
    # The two shapes under test: no leading cells in March, no filler cells in January.
    assert (lead == 0) == (date.month == 3)
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root, games_per_day=GAMES_PER_DAY)
        write_players(root, [jane(date, played)])
        with Session(root, date) as s:
            s.to_main_menu_and_play()
            s.open_calendar()
            caller = s.caller
            for row, text in rows.items():
                assert caller.row(row).rstrip() == " " * 22 + text, (row, caller.text())
            for col, row, is_open in cells:
                want = (10, 0) if is_open else (12, 0)
                assert caller.colour(col + 1, row) == want, (col, row)
                assert caller.colour(col + 3, row) == want, (col, row)
                assert caller.colour(col + 4, row) == (11, 0), (col, row)
            assert caller.colour(23, 3) == (11, 0)
            assert caller.colour(25, 4) == (15, 0)
            assert caller.at(26, 18, 31) == "x means the day is not playable"
            assert caller.colour(26, 18) == (12, 0)
            assert caller.at(21, 19, 41) == "o means the day is available to be played"
            assert caller.colour(21, 19) == (10, 0)
            assert caller.at(30, 20, 20) == "Enter Make Up Day > "
            assert caller.at(30, 21, 16) == "Enter 99 to exit"

            caller.type("99\r")
            caller.wait_for(SCORES_QUESTION)
            assert "Invalid day entered!" not in caller.raw.decode("cp437")
            assert "You cannot play that day!" not in caller.raw.decode("cp437")
            s.leave()


def test_refused_entries_then_a_game_booked_on_the_chosen_day():
    date = datetime.date(2026, 3, 10)
    before = jane(date, [2, 4, 10])
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root, games_per_day=GAMES_PER_DAY)
        write_players(root, [before])
        with Session(root, date) as s:
            s.to_main_menu_and_play()
            # Today's game is used up: the question comes at once, without a game.
            s.open_calendar()
            for entry in ["0", "a", "32", "9 "]:
                s.enter_day(entry, "Invalid day entered!")
            for entry in ["11", "4", "10"]:  # tomorrow, a day played, today already played
                s.enter_day(entry, "You cannot play that day!")
            s.caller.type("3\r")
            s.caller.wait_for("Your Choice >>")
            assert s.caller.at(65, 23, 15) == "Play Day:  3rd "
            money = s.quit_game()
            # Days remain and extra days are left: the offer comes back.
            answer(s.caller, MAKE_UP_QUESTION, "n")
            s.leave()

        after = read_players(root)
        assert len(after) == 2
        assert after[1] == Player("JANE", "CALLER", "03/10/26", extra_days_left=2, games_left=0,
                                  days_played=4, games_played=before.games_played + 1,
                                  total_money=before.total_money + money, days=[2, 3, 4, 10])
        with open(os.path.join(root, "VEKOIL.1"), "rb") as f:
            log = f.read().decode("cp437")
        assert "User Jane Caller has used up all plays for today" in log
        assert "User Jane Caller displayed make up days calendar" in log
        assert "User Jane Caller played game number 1 for day 3" in log
