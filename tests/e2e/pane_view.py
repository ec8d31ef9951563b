"""The sysop's tmux pane read with its colours, so both screens can be checked alike."""

import subprocess

import pyte

from vekterm import ScreenReader


class _PaneScreen(pyte.Screen):
    """A pane's screen on which the normal foregrounds 30-37 and 39 end the brightness of a
    bright one (90-97), as tmux means them; pyte alone keeps it until a reset."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        plain = []
        for attr in attrs:
            if 30 <= attr <= 37 or attr == 39:
                plain.append(22)
            plain.append(attr)
        super().select_graphic_rendition(*plain, **kwargs)


class PaneView(ScreenReader):
    """One capture of the sysop's tmux pane, colours included, rendered by pyte."""

    def __init__(self, pane):
        out = subprocess.run(getattr(pane, "tmux", ["tmux"]) + ["capture-pane", "-p", "-e", "-t", pane.name],
                             capture_output=True, text=True, check=True).stdout
        self.screen = _PaneScreen(80, 25)
        stream = pyte.Stream(self.screen)
        for number, line in enumerate(out.split("\n")[:25]):
            # tmux carries attributes over line ends, so no reset between lines.
            stream.feed("\x1b[%d;1H" % (number + 1) + line)
