"""The door on a telnet connection: the sysop guide's socat recipe for a telnet node, reached
by a real telnet client in tmux and by a raw client that sends telnet commands between its
keys, and the connected socket a BBS hands over in DOOR32.SYS."""

import os
import socket
import subprocess
import tempfile
import time

import pytest

from door_session import answer, make_bbs
from field_player import leave_door
from league_door import SETTLE
from records_fixture import read_players
from telnet_link import TELNET, door_pids, gone_within, telnet_node_in_temp_dir
from vekterm import DO, DONT, IAC, SB, SE, WILL, WONT, SysopPane, TelnetCaller, binary, write_crlf

ECHO, SGA, BINARY, TTYPE, NAWS = 1, 3, 0, 24, 31


@pytest.fixture
def telnet_node():
    with telnet_node_in_temp_dir() as node:
        yield node


@pytest.mark.skipif(TELNET is None, reason="no telnet client installed")
def test_a_real_telnet_client_plays_with_single_keys_and_closing_ends_the_door(telnet_node):
    name = "vektel%d_%d" % (os.getpid(), telnet_node.port)
    pane = SysopPane("%s 127.0.0.1 %d" % (TELNET, telnet_node.port), telnet_node.root,
                     name=name, server=name)
    try:
        pane.wait_for("Please enter your name:")
        pane.keys("Jane Caller", "Enter")
        # The client is in character mode before the probes, so tmux's answer to the
        # cursor report reaches the door at once: no key, no Enter, and the ANSI screens.
        screen = pane.wait_for("Press a key to continue")
        assert "does not appear to support ANSI" not in screen
        pane.keys("x")
        pane.wait_for("Please Choose P, H, I, or Q")
        time.sleep(SETTLE)  # the menu throws away keys typed before it waits
        pane.keys("p")
        pane.wait_for("Your Choice >>")
        assert len(door_pids(telnet_node.root)) == 1
    finally:
        pane.close()  # the client goes, and with it the connection
    assert gone_within(telnet_node.root, 2), "the door outlived its caller"


def burst(caller, *pieces):
    """Writes each piece on its own, a little apart, so the door reads them apart."""
    for piece in pieces:
        caller.send(bytes(piece))
        time.sleep(0.15)


def naws(width, height):
    return [IAC, SB, NAWS, width >> 8, width & 255, height >> 8, height & 255, IAC, SE]


def test_telnet_commands_between_keys_are_no_keys(telnet_node):
    caller = telnet_node.connect()
    try:
        caller.wait_for("Please enter your name:")
        # The door asked for character mode first; the client agrees as telnet clients do.
        for asked in [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, SGA), (DO, BINARY)]:
            assert asked in caller.commands, caller.commands
        caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA]))
        caller.type("Jane Caller")
        caller.send(b"\r\0")
        answer(caller, "Press a key to continue", "x")

        # At the main menu, Q would quit and I would open the instructions: a window-size
        # report for 81x25 (0x51 is "Q") torn across two writes, and a terminal type "ANSI".
        caller.wait_for("Please Choose P, H, I, or Q")
        caller.pump(0.5)
        mark, refusals = len(caller.raw), len(caller.commands)
        report = naws(81, 25)
        burst(caller, [IAC, WILL, NAWS, IAC, DO, TTYPE] + report[:5], report[5:],
              [IAC, SB, TTYPE, 0] + list(b"ANSI") + [IAC, SE, IAC, WILL, TTYPE])
        caller.pump(0.8)
        assert bytes(caller.raw[mark:]) == b"", caller.text()
        assert {(DONT, NAWS), (WONT, TTYPE), (DONT, TTYPE)} <= set(caller.commands[refusals:])

        caller.type("p")
        caller.wait_for("Your Choice >>")
        caller.pump(0.5)
        mark = len(caller.raw)
        burst(caller, naws(81, 25)[:3], naws(81, 25)[3:], [IAC, 241, IAC, 249])  # NOP, GA too
        caller.pump(0.8)
        assert bytes(caller.raw[mark:]) == b"", caller.text()
        caller.type("q")
        caller.wait_for("Quit")
        caller.hang_up()
        assert gone_within(telnet_node.root, 2), "the door outlived its caller"
    finally:
        if caller.master is not None:
            caller.hang_up()


def door32_bbs(root, handle, name="Jane Caller"):
    """A door directory whose configuration names D32, with its DOOR32.SYS."""
    make_bbs(root)
    config = os.path.join(root, "VEKOIL.CFG")
    with open(config, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")[:-1]
    write_crlf(config, ["D32"] + lines[1:])
    write_crlf(os.path.join(root, "drop", "DOOR32.SYS"),
               ["2", str(handle), "38400", "Test BBS 1.0", "17", name, "jane", "20", "60", "1",
                "1"])


def test_door32_socket_handed_over_by_the_bbs():
    with tempfile.TemporaryDirectory() as root:
        door_end, caller_end = socket.socketpair()
        door32_bbs(root, door_end.fileno())
        proc = subprocess.Popen([binary("VEKOIL"), "VEKOIL.CFG"], cwd=root,
                                pass_fds=(door_end.fileno(),), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        door_end.close()
        caller = TelnetCaller(caller_end)
        try:
            answer(caller, "Press a key to continue", "x")
            assert (WILL, ECHO) in caller.commands  # the door owns the connection
            answer(caller, "Please Choose P, H, I, or Q", "p")
            caller.wait_for("Your Choice >>")
            caller.type("q")
            leave_door(caller, proc)  # thanks screen and exit code 0
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        jane = read_players(root)[1]
        assert (jane.first, jane.last, jane.games_played) == ("JANE", "CALLER", 1)


@pytest.mark.parametrize("handle, what", [(250, "is not an open descriptor"),
                                          ("pipe", "is not a socket")])
def test_door32_bad_socket_handle_is_one_start_up_line(handle, what):
    with tempfile.TemporaryDirectory() as root:
        keep = ()
        if handle == "pipe":
            read_end, write_end = os.pipe()
            keep, handle = (read_end,), read_end
        door32_bbs(root, handle)
        proc = subprocess.run([binary("VEKOIL"), "VEKOIL.CFG"], cwd=root, pass_fds=keep,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        assert proc.returncode == 0
        assert proc.stdout.decode("utf-8").strip("\x07\r\n") == \
            "■ ERROR: DOOR32.SYS socket handle %d %s!" % (handle, what)
        assert not os.path.exists(os.path.join(root, "OILUSER.DAT"))
        if keep:
            os.close(read_end)
            os.close(write_end)
