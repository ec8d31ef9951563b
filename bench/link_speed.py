#!/usr/bin/python3
"""How long the drilling field (some 7 KB) takes to reach a fast telnet caller after the
P key, on the links the sysop's guide sets up, each beside the same bytes sent by `cat`
through the very same link, as a ratio (median of 5):

    socat        the guide's recipe as written
    socat-nagle  the recipe without `nodelay`
    tcp          the door holding the connection (systemd-socket-activate --inetd -a)

    bench/link_speed.py            # every link
    bench/link_speed.py socat tcp  # some of them
"""

import os
import shlex
import socket
import statistics
import subprocess
import sys
import tempfile
import time

import e2e_helpers  # noqa: F401  (tests/e2e on the path)
from door_session import make_bbs
from telnet_link import door_pids, free_port, readme_recipe
from vekterm import TelnetCaller, binary

RUNS = 5


def link_command(link, port, program):
    """The listener of `link` on `port`, starting `program` (an argv) for each caller."""
    if link == "tcp":
        return ["systemd-socket-activate", "--inetd", "-a", "-l", "127.0.0.1:%d" % port] + program
    recipe = readme_recipe("socat -b ")
    if link == "socat-nagle":
        recipe = recipe.replace(",nodelay", "")
    words = [w.replace("2323", "%d,bind=127.0.0.1" % port, 1) if w.startswith("TCP-LISTEN:")
             else w for w in shlex.split(recipe) if not w.startswith("EXEC:")]
    return words + ["EXEC:" + " ".join(shlex.quote(a) for a in program)]


def connect(port):
    for _ in range(100):
        try:
            return TelnetCaller(socket.create_connection(("127.0.0.1", port)))
        except OSError:
            time.sleep(0.05)
    raise AssertionError("nothing listened on %d" % port)


def door_field(link, root):
    """Seconds from the P key to the field's prompt, and the bytes the field took."""
    port = free_port()
    listener = subprocess.Popen(link_command(link, port, [binary("VEKOIL"), "VEKOIL.CFG", "/L",
                                                          "--stdio", "--telnet"]),
                                cwd=root, stderr=subprocess.DEVNULL)
    caller = connect(port)
    try:
        caller.wait_for("Please enter your name:")
        caller.type("Zed Speed\r")
        caller.wait_for("Press a key to continue")
        caller.pump(0.3)
        caller.type("x")
        caller.wait_for("Please Choose P, H, I, or Q")
        caller.pump(0.5)
        mark = len(caller.raw)
        start = time.time()
        os.write(caller.master, b"p")
        while b"Your Choice >>" not in caller.raw[mark:]:
            caller.pump(0.001)
        return time.time() - start, bytes(caller.raw[mark:])
    finally:
        caller.hang_up()
        listener.kill()
        listener.wait()
        for pid in door_pids(root):
            os.kill(pid, 9)


def cat_field(link, root, field):
    """Seconds for `cat` to bring the same bytes through the same link."""
    path = os.path.join(root, "field.bin")
    with open(path, "wb") as f:
        f.write(field)
    port = free_port()
    listener = subprocess.Popen(link_command(link, port, ["cat", path]), cwd=root,
                                stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):  # the listener up, and nobody served yet
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                break
            except OSError:
                time.sleep(0.05)
        start = time.time()
        with socket.create_connection(("127.0.0.1", port)) as s:
            got = b""
            while len(got) < len(field):
                data = s.recv(65536)
                if not data:
                    break
                got += data
        return time.time() - start
    finally:
        listener.kill()
        listener.wait()


def main():
    links = sys.argv[1:] or ["socat", "socat-nagle", "tcp"]
    for link in links:
        door, cat = [], []
        for _ in range(RUNS):
            with tempfile.TemporaryDirectory() as root:
                make_bbs(root)
                seconds, field = door_field(link, root)
                door.append(seconds)
                cat.append(cat_field(link, root, field))
        d, c = statistics.median(door), statistics.median(cat)
        print("%-12s the field (%d bytes): door %6.3f s, cat %6.3f s, ratio %5.1f"
              % (link, len(field), d, c, d / c))


if __name__ == "__main__":
    main()
