"""The sysop's tmux pane read with its colours, so both screens can be checked alike."""

import subprocess

import pyte

from vekterm import cell_colour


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
