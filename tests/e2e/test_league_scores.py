"""A caller in a league BBS looks at the local, the league's and the BBS list scores."""

import os
import tempfile

import pytest

import league_fixture as lf
from door_session import answer
from league_door import (BBSS, PRESS_A_KEY, Door, bbs_row, entry_row, make_league_bbs,
                         write_league)
from vekterm import write_crlf


RED_RULE = "▀" * 79


def write_bulletins(root, ansi=True):
    if ansi:
        write_crlf(os.path.join(root, "bull", "OIL.ANS"), ["\x1b[1;33mThe ANSI bulletin"])
    write_crlf(os.path.join(root, "bull", "OIL.ASC"), ["The plain bulletin"])


def open_score_menu(root):
    door = Door(root)
    answer(door.caller, "Press a key to continue", "x")
    door.main_menu("h")
    door.caller.wait_for("[ Score Menu ]")
    return door


def test_score_menu_takes_l_i_o_q_and_ignores_other_keys():
    with tempfile.TemporaryDirectory() as root:
        make_league_bbs(root)
        write_bulletins(root)
        write_league(root, {
            1: lf.Entry(1, "JANE CALLER", "07/22/95", 5, 12, 1234567),
            2: lf.Entry(3, "bob driller", "07/03/95", 3, 7, 999000),
            3: lf.Entry(2, "cy", "07/11/95", 1, 2, 4000)})
        door = open_score_menu(root)
        caller = door.caller
        try:
            # The box: cyan frame, yellow title and letters, white choices, a shadow below.
            assert caller.at(26, 7, 28) == "┌──────[ Score Menu ]──────┐"
            assert caller.colour(26, 7) == (3, 0)
            assert caller.colour(33, 7) == (14, 0)
            for row, choice in zip(range(9, 13), ["[L]ocal Scores", "[I]nter-BBS Scores",
                                                  "[O]ther BBS Info", "[Q]uit Score Menu"]):
                assert caller.at(26, row, 28) == "│    " + choice.ljust(22) + "│"
                assert caller.colour(31, row) == (15, 0)
                assert caller.colour(32, row) == (14, 0)
                assert caller.colour(33, row) == (15, 0)
            assert caller.at(26, 14, 28) == "└" + "─" * 26 + "┘"
            assert caller.at(27, 15, 28) == "▀" * 28
            menu = caller.text()

            door.key("xP1 \rh")
            caller.pump(0.5)
            assert caller.text() == menu

            door.key("l")
            caller.wait_for(PRESS_A_KEY)
            assert caller.row(1).startswith("The ANSI bulletin")
            assert "Score Menu" not in caller.text()

            door.key("x")
            door.key("I", after="[ Score Menu ]")
            caller.wait_for(PRESS_A_KEY)
            assert caller.at(24, 1, 33) == "■ Vek Oil! InterBBS High Scores ■"
            # Three players: six lines after the header, then the closing rule.
            assert caller.row(12) == entry_row(1, "Jane Caller", 5, 12, "22nd", 1234567)
            assert caller.row(13) == bbs_row(*BBSS[0])
            assert caller.row(14) == entry_row(2, "Bob Driller", 3, 7, "3rd", 999000)
            assert caller.row(15) == bbs_row(*BBSS[2])
            assert caller.row(16) == entry_row(3, "Cy", 1, 2, "11th", 4000)
            assert caller.row(17) == bbs_row(*BBSS[1])
            assert RED_RULE in caller.row(18) + caller.row(19)
            assert "[C]ontinue" not in caller.text()

            door.key("x")
            door.key("o", after="[ Score Menu ]")
            caller.wait_for(PRESS_A_KEY)
            assert caller.at(27, 1, 26) == "■ Vek Oil! InterBBS List ■"
            assert caller.row(3).startswith("BBS Name                   Sysop Name           City")
            assert [caller.row(r) for r in (5, 6, 7)] == [bbs_row(*b) for b in BBSS]
            assert caller.colour(1, 5) == (15, 0)
            assert "HEADER RECORD" not in caller.text()

            door.key("x")
            door.key("q", after="[ Score Menu ]")
            door.leave()
            with open(os.path.join(root, "VEKOIL.1"), "rb") as f:
                assert "User Jane Caller viewed high score menu" in f.read().decode("cp437")
        finally:
            door.close()


def test_bad_or_missing_league_files_show_nothing_of_them():
    placed = {1: lf.Entry(1, "ALICE ADAMS", "07/22/95", 5, 12, 1234567),
              2: lf.Entry(2, "BOB BROWN", "07/21/95", 3, 7, 999000)}
    good = lf.score_file(lf.slots(placed))
    renamed = bytearray(good)
    name_at = 89 + 2 + 1  # first entry's name text
    renamed[name_at] = ord("Z")  # "A" becomes "Z": the name's value grows, the sum stays
    # Bytes after a text do not count: the same file with junk behind a name is intact.
    padded = bytearray(good)
    padded[name_at + len("ALICE ADAMS"):name_at + 30] = b"\xff" * (30 - len("ALICE ADAMS"))
    corrupted = "InterBBS Score file is Corrupted!"
    cases = [
        ("stored sum one more", lf.score_file(lf.slots(placed), sum_delta=1), True, corrupted),
        ("name changed", bytes(renamed), True, corrupted),
        ("file cut short", good[:-1], True, corrupted),
        ("no score file", None, True, "InterBBS Score File Not Found..."),
        ("no list", good, False, "InterBBS Bulletin Board Listing File Not Found..."),
    ]
    with tempfile.TemporaryDirectory() as root:
        make_league_bbs(root)
        scores = os.path.join(root, "VOIBBS.DAT")
        listing = os.path.join(root, "MASTIBBS.DAT")
        door = open_score_menu(root)
        caller = door.caller
        try:
            for name, data, with_list, message in cases:
                for path in (scores, listing):
                    if os.path.exists(path):
                        os.remove(path)
                if data is not None:
                    lf.write(scores, data)
                if with_list:
                    lf.write(listing, lf.bbs_list(BBSS))
                door.key("i", after="[ Score Menu ]")
                caller.wait_for(PRESS_A_KEY)
                text = caller.text()
                assert caller.at(13, 9, 56).startswith("▐" + "▀" * 20 + "   ERROR!!!  "), name
                assert caller.at(14, 11, 54) == (" " * ((54 - len(message)) // 2) +
                                                  message).ljust(54), name
                assert caller.colour(14, 11) == (14, 4), name
                for hidden in ("Vek Oil!", "Last updated", "Alice", "Bob", "Vek Central"):
                    assert hidden not in text, (name, hidden)
                door.key("x")

            lf.write(scores, bytes(padded))
            lf.write(listing, lf.bbs_list(BBSS))
            door.key("i", after="[ Score Menu ]")
            caller.wait_for(PRESS_A_KEY)
            assert caller.row(12) == entry_row(1, "Alice Adams", 5, 12, "22nd", 1234567)
            assert caller.row(14) == entry_row(2, "Bob Brown", 3, 7, "21st", 999000)
            door.key("x")
            os.remove(listing)
            door.key("o", after="[ Score Menu ]")
            caller.wait_for("InterBBS Bulletin Board Listing File Not Found...")
            door.key("x", after=PRESS_A_KEY)
            door.key("q", after="[ Score Menu ]")
            door.leave()
        finally:
            door.close()


# Eleven players among 13 slots and the last slot: a "ZZZ" slot and an empty one
# are skipped, positions are the slots', and two name no BBS of the list.
ELEVEN = {
    1: lf.Entry(1, "TOP GUN", "07/22/95", 20, 99, 99999999),
    2: lf.Entry(2, "JANE CALLER", "07/03/95", 5, 12, 1234567),
    3: lf.Entry(4, "NEW NODE PLAYER", "07/11/95", 4, 9, 1000000),  # 4 = the list's record count
    4: lf.Entry(3, "DORA DRILL", "07/01/95", 3, 8, 900000),
    5: lf.Entry(1, "ED EARNER", "07/02/95", 3, 6, 800000),
    6: lf.Entry(2, "ZZZ", "07/02/95", 1, 1, 700000),
    8: lf.Entry(2, "FAY FIELD", "07/12/95", 2, 5, 600000),
    9: lf.Entry(3, "GUS GUSHER", "07/13/95", 2, 4, 500000),
    10: lf.Entry(1, "HAL HOLE", "07/21/95", 1, 3, 400000),
    11: lf.Entry(2, "IVY INCOME", "07/23/95", 1, 2, 300000),
    12: lf.Entry(3, "JOE JACKPOT", "07/31/95", 1, 1, 200000),
    100: lf.Entry(0, "LAST PLACE", "07/30/95", 1, 1, -5500),
}


def test_eleven_players_page_after_five_and_ten_and_non_stop_shows_the_rest():
    page2 = [(8, "Fay Field", 2, 5, "12th", 600000), (9, "Gus Gusher", 2, 4, "13th", 500000),
             (10, "Hal Hole", 1, 3, "21st", 400000), (11, "Ivy Income", 1, 2, "23rd", 300000),
             (12, "Joe Jackpot", 1, 1, "31st", 200000)]
    last = entry_row(100, "Last Place", 1, 1, "30th", -5500)
    with tempfile.TemporaryDirectory() as root:
        make_league_bbs(root)
        # The all-time and last month's best go in the header as stored.
        write_league(root, ELEVEN, date="07/31/95", time="23:59",
                     all_time=("Old Timer", 12345678), last_month=("Jane Caller", 1234567))
        door = open_score_menu(root)
        caller = door.caller
        try:
            door.key("i")
            caller.wait_for("[C]ontinue, [S]top, [N]onstop")
            assert caller.at(24, 2, 33) == "Last updated on 07/31/95 AT 23:59"
            assert "All Time InterBBS Hi Scorer: Old Timer with $12,345,678" in caller.row(4)
            assert "Last Months InterBBS Hi Scorer: Jane Caller with $1,234,567" in caller.row(6)
            assert caller.row(8).startswith("           Player                      Days   Games")
            assert caller.row(12) == entry_row(1, "Top Gun", 20, 99, "22nd", 99999999)
            assert caller.row(13) == bbs_row(*BBSS[0])
            assert caller.row(14) == entry_row(2, "Jane Caller", 5, 12, "3rd", 1234567)
            assert caller.row(16) == entry_row(3, "New Node Player", 4, 9, "11th", 1000000)
            assert caller.row(17).rstrip() == "*** BBS Not Found in Master File"
            assert caller.row(18) == entry_row(4, "Dora Drill", 3, 8, "1st", 900000)
            assert caller.row(19) == bbs_row(*BBSS[2])
            assert caller.row(20) == entry_row(5, "Ed Earner", 3, 6, "2nd", 800000)
            assert caller.row(22).startswith("[C]ontinue, [S]top, [N]onstop")
            # Position yellow, name white, last day and score green, BBS line grey.
            assert [caller.colour(c, 12) for c in (6, 12, 42, 58, 78)] == \
                [(14, 0), (15, 0), (14, 0), (10, 0), (10, 0)]
            assert caller.colour(1, 13) == (7, 0)

            door.key("c")
            caller.wait_for("Fay Field")
            caller.wait_for("[C]ontinue, [S]top, [N]onstop")
            assert caller.at(24, 1, 33) == "■ Vek Oil! InterBBS High Scores ■"
            for i, entry in enumerate(page2):
                assert caller.row(12 + 2 * i) == entry_row(*entry)
            assert caller.row(22).startswith("[C]ontinue")

            door.key("\r")  # Enter continues
            caller.wait_for(PRESS_A_KEY)
            assert caller.row(12) == last
            assert caller.row(13).rstrip() == "*** BBS Not Found in Master File"
            assert RED_RULE in caller.row(14) + caller.row(15)
            assert "[C]ontinue" not in caller.text()

            door.key("x")
            door.key("i", after="[ Score Menu ]")
            caller.wait_for("[C]ontinue, [S]top, [N]onstop")
            door.key("n")
            caller.wait_for(PRESS_A_KEY)
            # The header once more, then the rest at once; the closing lines scroll the
            # screen, so the rows are found from the first player's.
            rows = caller.screen.display
            first = rows.index(entry_row(*page2[0]))
            assert "Last updated on 07/31/95" in rows[first - 10]
            assert [rows[first + 2 * i] for i in range(5)] == [entry_row(*e) for e in page2]
            assert rows[first + 10] == last
            assert rows[first + 11].rstrip() == "*** BBS Not Found in Master File"
            assert "[C]ontinue" not in caller.text()

            door.key("x")
            door.key("i", after="[ Score Menu ]")
            caller.wait_for("[C]ontinue, [S]top, [N]onstop")
            door.key("s")
            caller.wait_for(PRESS_A_KEY)
            assert "Fay Field" not in caller.text()
            assert "Top Gun" in caller.text()

            door.key("x")
            door.key("q", after="[ Score Menu ]")
            door.leave()
        finally:
            door.close()


@pytest.mark.parametrize("flag, ansi_bulletin, shown", [
    ("N", True, "The ANSI bulletin"),
    ("N", False, "The plain bulletin"),
    ("y", True, None),  # either case plays in the league
])
def test_interbbs_flag_chooses_bulletin_or_score_menu(flag, ansi_bulletin, shown):
    with tempfile.TemporaryDirectory() as root:
        make_league_bbs(root, flag)
        write_bulletins(root, ansi=ansi_bulletin)
        write_league(root, ELEVEN)
        door = Door(root)
        caller = door.caller
        try:
            answer(caller, "Press a key to continue", "x")
            door.main_menu("h")
            if shown is None:
                caller.wait_for("[ Score Menu ]")
                door.key("q")
            else:
                caller.wait_for(PRESS_A_KEY)
                assert caller.row(1).startswith(shown)
                assert "Score Menu" not in caller.text()
                door.key("x")
            door.leave()
        finally:
            door.close()
