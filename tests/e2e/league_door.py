"""A door in a league BBS: its league files written, the rows of the score lists, the door
driven to its Score Menu, and the league's scores as its caller sees them."""

import os
import time

import league_fixture as lf
from door_session import answer, finish, make_bbs, start_door
from vekterm import Caller, write_crlf


SETTLE = 0.4  # the menu and the more prompt throw away keys typed before they wait

BBSS = [("Vek Central", "Ann Host", "Springfield", "555-0101"),
        ("Oil Patch BBS", "Bob Node", "Shelbyville", "555-0202"),
        ("Derrick Den", "Cy Driller", "Ogdenville", "555-0303")]

PRESS_A_KEY = " " * 26 + "Press a key to continue..."


def make_league_bbs(root, flag="Y"):
    """The door's directory with line 15 of its configuration set to `flag`."""
    make_bbs(root)
    cfg = os.path.join(root, "VEKOIL.CFG")
    with open(cfg, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")[:15]
    lines[14] = flag
    write_crlf(cfg, lines)


def write_league(root, placed, bbss=BBSS, **header):
    lf.write(os.path.join(root, "VOIBBS.DAT"), lf.score_file(lf.slots(placed), **header))
    lf.write(os.path.join(root, "MASTIBBS.DAT"), lf.bbs_list(bbss))


def entry_row(position, name, days, games, day, score):
    """What the caller sees of an entry's first line."""
    return ("    " + str(position).rjust(2) + ".    " + name.ljust(25) + "    " +
            str(days).rjust(2) + "     " + str(games).rjust(3) + "       " + day.ljust(4) +
            "       " + "{:,}".format(score).rjust(10)).ljust(80)


def bbs_row(name, sysop, city, phone):
    return name.ljust(25) + "  " + sysop.ljust(20) + " " + city.ljust(15) + "  " + phone.ljust(15)


class Door:
    """The door for one caller, ended in any case when the test is done."""

    def __init__(self, root):
        self.caller = Caller()
        self.proc = start_door(root, self.caller)

    def main_menu(self, key):
        answer(self.caller, "Please Choose P, H, I, or Q", key)

    def key(self, keys, after=None):
        """Types `keys` once the door has settled at `after` (a text on screen)."""
        if after is not None:
            self.caller.wait_for(after)
        time.sleep(SETTLE)
        self.caller.type(keys)

    def leave(self):
        self.main_menu("q")
        answer(self.caller, "Quit Now?", "y")
        answer(self.caller, "Would You Like To View The Scores?", "n")
        answer(self.caller, "Would You Like To Leave The Sysop Feedback?", "n")
        assert finish(self.proc) == 0

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.caller.master is not None:
            self.caller.hang_up()


MORE = "[C]ontinue, [S]top, [N]onstop"


class NightDoor(Door):
    """The door for one caller on the night's date."""

    def __init__(self, root, when):
        self.caller = Caller()
        self.proc = start_door(root, self.caller, faketime=when)


def league_screen(bbs, when, pages=1):
    """What the door's caller sees of the league's scores: the first page,
    the screen stopped there when more follow."""
    door = NightDoor(bbs.bbs, when)
    try:
        answer(door.caller, "Press a key to continue", "x")
        door.main_menu("h")
        door.key("i", after="[ Score Menu ]")
        door.caller.wait_for(MORE if pages > 1 else PRESS_A_KEY)
        rows = [door.caller.row(r) for r in range(1, 24)]
        if pages > 1:
            door.key("s")
            door.caller.wait_for(PRESS_A_KEY)
        door.key("x")
        door.key("q", after="[ Score Menu ]")
        door.leave()
        return rows
    finally:
        door.close()
