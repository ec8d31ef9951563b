"""The caller's and the sysop's screens looked at together, as chat mode shows them."""

import time

from vekterm import cell_colour


DIVIDER = "═" * 32 + "[ Chat Mode ]" + "═" * 35


def wait_until(check, what, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if check():
            return
        time.sleep(0.1)
    raise AssertionError("never saw " + what)


def game_cells(screen):
    """Every cell of rows 1 to 23 with what it shows: its character and colours (only the
    background of a blank, whose foreground cannot be seen)."""
    def cell(c, r):
        ch = screen.buffer[r][c].data
        fg, bg = cell_colour(screen, c + 1, r + 1)
        return ch, None if ch == " " else fg, bg
    return [[cell(c, r) for c in range(80)] for r in range(23)]
