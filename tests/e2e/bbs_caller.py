"""A caller whose terminal clears the way a BBS caller's terminal does.

BBS terminal programs follow ANSI.SYS: "ESC[2J" clears the screen and puts the
cursor at the top left, and a form feed clears the screen as well. pyte follows
the VT100, which leaves the cursor where it was on "ESC[2J" and takes a form
feed for a line feed; the door's screens are drawn for the former.
"""

import subprocess

import pyte

from vekterm import Caller


class BbsScreen(pyte.Screen):
    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()

    def form_feed(self):
        self.erase_in_display(2)


class BbsStream(pyte.Stream):
    basic = dict(pyte.Stream.basic, **{"\x0c": "form_feed"})


class BbsCaller(Caller):
    def __init__(self, answer_ansi=True, rows=25, cols=80):
        super().__init__(answer_ansi=answer_ansi, rows=rows, cols=cols)
        reply = self.screen.write_process_input
        self.screen = BbsScreen(cols, rows)
        self.screen.write_process_input = reply
        self.stream = BbsStream(self.screen)

    def cursor(self):
        """The cursor's column and row, 1-based."""
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1


_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
_PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def _pc_colour(name, default):
    return _PC_OF_ANSI[_ANSI_NAMES.index(name)] if name in _ANSI_NAMES else default


def cell_colour(screen, col, row):
    """PC (foreground, background) of a pyte screen's cell at column, row (1-based)."""
    cell = screen.buffer[row - 1][col - 1]
    return _pc_colour(cell.fg, 7) + (8 if cell.bold else 0), _pc_colour(cell.bg, 0)


class PaneView:
    """One capture of the sysop's tmux pane, colours included, rendered by pyte."""

    def __init__(self, pane):
        out = subprocess.run(["tmux", "capture-pane", "-p", "-e", "-t", pane.name],
                             capture_output=True, text=True, check=True).stdout
        self.screen = pyte.Screen(80, 25)
        stream = pyte.Stream(self.screen)
        for number, line in enumerate(out.split("\n")[:25]):
            # tmux carries attributes over line ends, so no reset between lines.
            stream.feed("\x1b[%d;1H" % (number + 1) + line)

    def row(self, row):
        return self.screen.display[row - 1]

    def at(self, col, row, length):
        return self.row(row)[col - 1:col - 1 + length]

    def colour(self, col, row):
        return cell_colour(self.screen, col, row)
