"""Callers on the guide's telnet node (socat, one door per connection, each caller typing a
name): every session a node number of its own, the lowest free one, with its own activity
log and seat; `VEKOIL --watch` lists and attaches to each; a number a killed door held
goes to the next caller; a session that ends without the caller's goodbye says so on
standard error."""

import os
import re
import signal
import subprocess
import time

from chat_screen import wait_until
from door_session import answer
from telnet_link import door_pids, gone_within, telnet_node_in_temp_dir
from vekterm import SysopPane, binary

SERVER = "veknodes%d" % os.getpid()


def log_in(node, name):
    """A caller on the telnet node who types `name` and waits at the main menu."""
    caller = node.connect()
    answer(caller, "Please enter your name:", name + "\r")
    answer(caller, "Press a key to continue", "x")
    caller.wait_for("Please Choose P, H, I, or Q")
    return caller


def watch_list(root):
    out = subprocess.run([binary("VEKOIL"), "--watch"], cwd=root, capture_output=True,
                         text=True, timeout=10)
    assert out.returncode == 0, out.stderr
    return {int(m.group(1)): m.group(2).strip()
            for m in re.finditer(r"^\s*(\d+)\s+(\S+ \S+)", out.stdout, re.M)}


def door_of_node(root, number):
    """The pid of the door that holds node `number`'s lock."""
    for pid in door_pids(root):
        fds = "/proc/%d/fd" % pid
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if target.endswith("/VEKSEAT/node%d.lock" % number):
                return pid
    return None


def activity_log(root, number):
    with open(os.path.join(root, "VEKOIL.%d" % number), "rb") as f:
        return f.read().decode("cp437")


def test_three_callers_get_three_nodes_and_a_killed_number_is_free_again():
    with telnet_node_in_temp_dir() as node:
        root = node.root
        names = ["Zed Alpha", "Amy Beta", "Bob Gamma"]
        callers = []
        panes = []
        try:
            for name in names:
                callers.append(log_in(node, name))
            assert watch_list(root) == {1: "Zed Alpha", 2: "Amy Beta", 3: "Bob Gamma"}
            for number, name in enumerate(names, 1):
                assert "User %s entered Vek Oil" % name in activity_log(root, number)
                assert door_of_node(root, number) is not None
            assert not os.path.exists(os.path.join(root, "VEKOIL.0"))

            # Attached to each node: that caller's session, with its name on the status row.
            for number, name in enumerate(names, 1):
                pane = SysopPane(binary("VEKOIL") + " --watch %d" % number, root,
                                 name="%s_%d" % (SERVER, number), server=SERVER)
                panes.append(pane)
                pane.wait_for("Please Choose P, H, I, or Q")
                pane.wait_for(name)
                pane.keys("C-]")
                pane.wait_for("Detached from node %d; the session goes on." % number)

            # kill -9 of node 2's door: the next caller gets 2 back, the others keep theirs.
            os.kill(door_of_node(root, 2), signal.SIGKILL)
            wait_until(lambda: door_of_node(root, 2) is None, "node 2's door gone")
            callers.append(log_in(node, "Cy Delta"))
            assert watch_list(root) == {1: "Zed Alpha", 2: "Cy Delta", 3: "Bob Gamma"}
            assert "User Cy Delta entered Vek Oil" in activity_log(root, 2)

            # The caller of node 3 hangs up at the main menu: one line for the journal.
            callers[2].hang_up()
            wait_until(lambda: door_of_node(root, 3) is None, "node 3's door gone")
            for caller in callers:
                if caller.master is not None:
                    caller.hang_up()
            assert gone_within(root, 10), "doors outlived their callers"
        finally:
            for caller in callers:
                if caller.master is not None:
                    caller.hang_up()
            for pane in panes:
                pane.close()
        node.stop()
        journal = node.proc.stderr.read().decode("cp437")
        assert "VEKOIL: node 3, caller Bob Gamma: Loss of Carrier Detected!" in journal, journal
        assert "caller Zed Alpha" in journal and "caller Cy Delta" in journal, journal
        # node 2's first door was killed: it could say nothing.
        assert "caller Amy Beta" not in journal, journal
