"""The sysop's tmux pane read with its colours, so both screens can be checked alike."""

import subprocess

import pyte

from vekterm import ScreenReader


class PaneView(ScreenReader):
    """One capture of the sysop's tmux pane, colours included, rendered by pyte."""

    def __init__(self, pane):
        out = subprocess.run(pane.tmux + ["capture-pane", "-p", "-e", "-t", pane.name],
                             capture_output=True, text=True, check=True).stdout
        self.screen = pyte.Screen(80, 25)
        stream = pyte.Stream(self.screen)
        for number, line in enumerate(out.split("\n")[:25]):
            # tmux carries attributes over line ends, so no reset between lines.
            stream.feed("\x1b[%d;1H" % (number + 1) + line)
