"""Enter in every form a client sends it: CR, CR LF, CR NUL and a bare LF from a raw telnet
client, CR LF and LF on the standard-input link, and inetutils telnet switched to line
mode."""

import contextlib
import functools
import shutil
import socket
import tempfile
import time

import pexpect
import pytest

from after_game import SETTLE, answer_after_game
from door_session import answer, make_bbs, run_together
from field_player import type_after_drain, wait_fresh
from stdio_link import start_stdio_door
from telnet_link import gone_within, telnet_node_in_temp_dir
from vekterm import Caller

TELNET = shutil.which("inetutils-telnet") or shutil.which("telnet")


ENDS = {"CR": [b"\r"], "CR LF": [b"\r", b"\n"], "CR NUL": [b"\r", b"\0"], "LF": [b"\n"]}


@contextlib.contextmanager
def stdio_link():
    """The door on standard input and output that are one end of a socket pair (as a
    bridge without telnet starts it), asking the caller's name; the other end's caller."""
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        door_end, caller_end = socket.socketpair()
        proc = start_stdio_door(root, door_end.fileno(), "/L")
        door_end.close()
        caller = Caller(fd=caller_end.fileno())
        caller.send = caller_end.sendall
        try:
            yield caller
            caller_end.close()
            caller.master = None
            assert proc.wait(timeout=5) == 0
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def line_end_case(link, name, pieces):
    with contextlib.ExitStack() as stack:
        if link == "telnet":
            node = stack.enter_context(telnet_node_in_temp_dir())
            caller = node.connect()
            stack.callback(lambda: gone_within(node.root, 2) or pytest.fail("door stayed"))
            stack.callback(caller.hang_up)
        else:
            caller = stack.enter_context(stdio_link())

        def enter():
            for piece in pieces:  # a pair torn across two writes, as a slow client sends it
                caller.send(piece)
                time.sleep(0.15)

        caller.wait_for("Please enter your name:")
        caller.pump(0.3)
        enter()  # an empty name: the question once more, and only once
        caller.pump(0.5)
        assert caller.raw.count(b"Please enter your name:") == 2, name
        caller.type("Jane Caller")
        enter()
        answer(caller, "Press a key to continue", "x")
        answer(caller, "Please Choose P, H, I, or Q", "p")
        answer(caller, "Your Choice >>", "b")
        answer(caller, "Buy Which Property >>", "1")
        enter()
        caller.wait_for("You Bought Property 1")
        wait_fresh(caller, "Your Choice >> ", len(caller.raw), skip=True)  # the computer moved
        mark = type_after_drain(caller, "b")
        wait_fresh(caller, "Buy Which Property >> ", mark)
        caller.pump(SETTLE)
        mark = len(caller.raw)
        enter()  # nothing typed: no more buying, the same move is offered again
        wait_fresh(caller, "Your Choice >> ", mark)


def test_each_line_end_answers_a_prompt_once():
    cases = [("telnet", name) for name in ENDS] + [("stdio", "CR LF"), ("stdio", "LF")]
    run_together({"%s %s" % (link, name): functools.partial(line_end_case, link, name, ENDS[name])
                  for link, name in cases})


class TelnetTerminal(Caller):
    """A real telnet client in a pseudo-terminal that pyte renders and answers for."""

    def __init__(self, port):
        self.child = pexpect.spawn(TELNET, ["127.0.0.1", str(port)], dimensions=(25, 80))
        super().__init__(fd=self.child.child_fd)

    def command(self, line):
        """A command at the client's own prompt (Ctrl-])."""
        self.type("\x1d")
        self.wait_for("telnet>")
        self.type(line + "\r")
        self.pump(0.5)

    def hang_up(self):
        self.child.close(force=True)
        self.master = None


@pytest.mark.skipif(TELNET is None, reason="no telnet client installed")
def test_inetutils_telnet_in_line_mode_buys_a_lot_and_quits():
    with telnet_node_in_temp_dir() as node:
        line_mode_session(node)


def line_mode_session(telnet_node):
    client = TelnetTerminal(telnet_node.port)
    try:
        answer(client, "Please enter your name:", "Jane Caller\r")
        answer(client, "Press a key to continue", "x")
        answer(client, "Please Choose P, H, I, or Q", "p")
        client.wait_for("Your Choice >>")
        client.pump(SETTLE)
        # The door asks for character mode once more after the first "mode line"; the
        # second stands, and the client sends each line as it is ended, with a bare LF.
        client.command("mode line")
        client.command("mode line")
        mark = type_after_drain(client, "b\r")
        wait_fresh(client, "Buy Which Property >> ", mark)
        mark = type_after_drain(client, "1\r")
        wait_fresh(client, "You Bought Property 1", mark)
        wait_fresh(client, "Your Choice >> ", len(client.raw))  # the computer moved
        mark = type_after_drain(client, "q\r")
        wait_fresh(client, "Quit", mark)
        answer_after_game(client, "Thanks for Playing Vek Oil, Jane", "n", line_end="\r")
        client.child.expect(pexpect.EOF, timeout=20)
    finally:
        client.hang_up()
    assert gone_within(telnet_node.root, 2)
