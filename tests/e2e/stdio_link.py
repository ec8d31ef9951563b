"""The door with the caller on its standard input and output."""

import subprocess
import termios

from door_session import answer
from vekterm import binary


def start_stdio_door(root, caller_fd, *switches):
    """The door of `root` with `caller_fd` as its standard input and output."""
    return subprocess.Popen([binary("VEKOIL"), "VEKOIL.CFG", "--stdio"] + list(switches),
                            cwd=root, stdin=caller_fd, stdout=caller_fd, stderr=subprocess.PIPE)


def to_choice_line(caller):
    answer(caller, "Press a key to continue", "x")
    answer(caller, "Please Choose P, H, I, or Q", "p")
    caller.wait_for("Your Choice >>")


def cooked(fd):
    """Puts the terminal in its ordinary mode (line editing, echo); returns that mode."""
    mode = termios.tcgetattr(fd)
    mode[3] |= termios.ICANON | termios.ECHO | termios.ISIG
    termios.tcsetattr(fd, termios.TCSANOW, mode)
    return termios.tcgetattr(fd)
