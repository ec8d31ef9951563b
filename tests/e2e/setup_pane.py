"""The setup program in a sysop's tmux pane, and the files it writes read back."""

import itertools
import os
import time

from pane_view import PaneView
from vekterm import SysopPane, binary, checked_terminal, terminal_check


FIELD_COL = 27  # the game form's fields; its rows are 8 to 22
BBS_NAME, SYSOP_NAME = "Newcomer BBS", "Pat Sysop"  # typed over setup's placeholders
LEAGUE_DIRS = ("INFILES", "OUTFILES", "OUTZIP", "INZIP")


_servers = itertools.count()


class SetupPane:
    """build/setup in a pane of its own tmux server, run in the door directory `root`."""

    def __init__(self, root, scratch):
        self.root = root
        self.stem = os.path.join(scratch, "stty%d" % next(_servers))
        server = "veksetup%d_%s" % (os.getpid(), os.path.basename(self.stem))
        self.pane = SysopPane(checked_terminal(binary("setup"), self.stem), cwd=root,
                              name="setup", server=server)

    def keys(self, *keys):
        self.pane.keys(*keys)

    def type(self, text):
        self.pane.keys("-l", text)

    def down(self, times=1):
        self.keys(*["Down"] * times)

    def wait_for(self, text):
        return self.pane.wait_for(text)

    def fill_names(self):
        """From the first field: the BBS's and the sysop's names typed over their placeholders
        (the first key replaces one), and back to the first field."""
        self.down(2)
        self.type(BBS_NAME)
        self.down()
        self.type(SYSOP_NAME)
        self.keys("Up", "Up", "Up")

    def wait_for_field(self, row, text, col=FIELD_COL):
        """Waits until the field at `col`, `row` shows `text`; the pane's view then."""
        for _ in range(200):
            view = PaneView(self.pane)
            if view.at(col, row, len(text) + 1) == text + " ":
                return view
            time.sleep(0.05)
        raise AssertionError("field at row %d never showed %r:\n%s" % (row, text, view.text()))

    def end(self):
        """Waits for the closing text and the program's end: (exit code, terminal restored)."""
        self.wait_for("editied with any text editor")
        code, before, after = terminal_check(self.stem)
        return code, before == after

    def close(self):
        self.pane.close()


def lines_of(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n")
    return data[:-2].decode("cp437").split("\r\n")
