"""The door on a telnet node as the sysop's guide sets one up, the doors running in a
directory, and the recipes of the README and the guides."""

import contextlib
import os
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from door_session import make_bbs
from vekterm import SOURCE_DIR, TelnetCaller, binary


TELNET = shutil.which("telnet") or shutil.which("inetutils-telnet")


def readme_recipe(prefix):
    """The command line of the README or its guides that begins with `prefix`."""
    for line in doc_lines():
        if line.strip().startswith(prefix):
            return line.strip()
    raise AssertionError("no recipe in the README or docs/ starts with %r" % prefix)


def doc_lines():
    """The lines of the README and of the guides in docs/, in that order."""
    names = ["README.md"] + sorted(os.path.join("docs", n) for n in os.listdir(os.path.join(SOURCE_DIR, "docs"))
                                   if n.endswith(".md"))
    for name in names:
        with open(os.path.join(SOURCE_DIR, name), encoding="utf-8") as f:
            yield from f


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def door_pids(root):
    """The doors running in directory `root`."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % entry)
            cwd = os.readlink("/proc/%s/cwd" % entry)
        except OSError:
            continue
        if os.path.basename(exe) == "VEKOIL" and cwd == root:
            pids.append(int(entry))
    return pids


def gone_within(root, seconds):
    deadline = time.time() + seconds
    while door_pids(root):
        if time.time() > deadline:
            return False
        time.sleep(0.05)
    return True


class TelnetNode:
    """The socat recipe of the sysop guide, listening on a free port in door directory `root`."""

    def __init__(self, root):
        self.root = root
        recipe = readme_recipe("socat -b ")
        for _attempt in range(5):
            self.port = free_port()
            line = recipe.replace("2323", str(self.port), 1).replace(
                "/usr/local/bin/VEKOIL", binary("VEKOIL"), 1)
            self.proc = subprocess.Popen(shlex.split(line), cwd=root, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         start_new_session=True)
            if self._listening():
                return
            self.stop()
        raise AssertionError("socat never listened")

    def _listening(self):
        deadline = time.time() + 10
        while time.time() < deadline and self.proc.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                # That probe connection started a door; it ends with the connection.
                return gone_within(self.root, 5)
            except OSError:
                time.sleep(0.05)
        return False

    def connect(self):
        return TelnetCaller(socket.create_connection(("127.0.0.1", self.port)))

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=10)


@contextlib.contextmanager
def telnet_node_in_temp_dir():
    """The README's telnet node in a door directory of its own."""
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        make_bbs(root)
        node = TelnetNode(root)
        try:
            yield node
        finally:
            node.stop()
            for pid in door_pids(root):
                os.kill(pid, signal.SIGKILL)
