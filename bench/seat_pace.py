#!/usr/bin/python3
"""How closely the sysop's seat follows a caller who reads 960 bytes a second.

For each link the door can hold the caller on (a pseudo-terminal; a TCP
connection accepted by `systemd-socket-activate --inetd -a`; socat as the
sysop's guide starts it, its buffers as given there), the door lists a long
help file non-stop to a caller reading 960 B/s (on TCP with a small receive
buffer, as a slow line gives), while a watcher sits at the node's seat. It
prints, per link, the seat's frames a second and how far the seat's screen is
ahead of what the caller has read (in seconds of the line), over 12 seconds.

    bench/seat_pace.py            # every link
    bench/seat_pace.py pty tcp    # some of them
"""

import os
import re
import select
import shlex
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import pyte

import e2e_helpers  # noqa: F401  (tests/e2e on the path)
from door_session import answer, make_bbs
from telnet_link import free_port, readme_recipe
from vekterm import Caller, binary

RATE = 960  # bytes a second the caller reads
LINE_BYTES = 82
SECONDS = 12
LINE = re.compile(rb" *(\d+) the well")


def write_help_file(root, lines=20000):
    with open(os.path.join(root, "VEKOIL.HLP"), "wb") as f:
        for i in range(lines):
            f.write(b"%5d the well runs deeper than the last one and the oil is still down there\r\n"
                    % (i + 1))


def message(kind, payload):
    return kind + struct.pack("<I", len(payload)) + payload


class Watcher(threading.Thread):
    """A seat client: attaches to node 1 and keeps, per frame, its time and the highest
    help line number it shows."""

    def __init__(self, root):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(root, "VEKSEAT", "node1"))
        self.sock.sendall(message(b"a", b"") + message(b"z", b"80 25"))
        self.frames = []  # (time, highest line shown so far)
        self.highest = 0
        self.stop = False
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)

    def run(self):
        buf = b""
        while not self.stop:
            r, _, _ = select.select([self.sock], [], [], 0.2)
            if not r:
                continue
            data = self.sock.recv(65536)
            if not data:
                return
            buf += data
            while len(buf) >= 5:
                n = struct.unpack("<I", buf[1:5])[0]
                if len(buf) < 5 + n:
                    break
                kind, payload, buf = buf[:1], buf[5:5 + n], buf[5 + n:]
                if kind == b"o" and payload:
                    self.stream.feed(payload)
                    for row in self.screen.display:
                        m = LINE.match(row.encode("utf-8", "replace"))
                        if m:
                            self.highest = max(self.highest, int(m.group(1)))
                    self.frames.append((time.time(), self.highest))


def start(link, root, port):
    """The door on `link`; returns (the caller's descriptor, what to end at the close)."""
    door = [binary("VEKOIL"), "VEKOIL.CFG", "--stdio"]
    if link == "pty":
        caller = Caller()
        proc = subprocess.Popen(door, cwd=root, stdin=caller._slave, stdout=caller._slave,
                                stderr=subprocess.DEVNULL)
        caller.release_slave()
        return caller, [proc]
    if link == "tcp":
        proc = subprocess.Popen(["systemd-socket-activate", "--inetd", "-a",
                                 "-l", "127.0.0.1:%d" % port] + door, cwd=root,
                                stderr=subprocess.DEVNULL)
    else:
        # The guide's recipe, its buffers as written; the door behind it reads the drop
        # file instead of asking a telnet caller's name.
        recipe = shlex.split(readme_recipe("socat -b "))
        recipe = [a.replace("2323", "%d,bind=127.0.0.1" % port, 1) if a.startswith("TCP-LISTEN:")
                  else a for a in recipe if not a.startswith("EXEC:")]
        proc = subprocess.Popen(recipe + ["EXEC:" + " ".join(door)], cwd=root,
                                stderr=subprocess.DEVNULL)
    for _ in range(100):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)  # a slow line holds little
        try:
            s.connect(("127.0.0.1", port))
            break
        except OSError:
            s.close()
            time.sleep(0.05)
    caller = Caller(fd=s.fileno())
    caller.sock = s
    return caller, [proc]


def measure(link):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help_file(root)
        caller, procs = start(link, root, free_port())
        try:
            answer(caller, "Press a key to continue", "x")
            caller.wait_for("Please Choose P, H, I, or Q")
            watcher = Watcher(root)
            watcher.start()
            answer(caller, "Please Choose P, H, I, or Q", "i")
            caller.wait_for("]onstop")
            caller.pump(0.3)
            os.write(caller.master, b"n")
            read_line = 0
            got = b""
            start_at = time.time()
            samples = []
            while time.time() - start_at < SECONDS:
                time.sleep(0.05)
                r, _, _ = select.select([caller.master], [], [], 0)
                if r:
                    got += os.read(caller.master, RATE // 20)
                    for m in LINE.finditer(got):
                        read_line = max(read_line, int(m.group(1)))
                    got = got[-100:]
                if time.time() - start_at > 2:
                    samples.append(watcher.highest - read_line)
            watcher.stop = True
            frames = [t for t, _ in watcher.frames if t > start_at + 2]
            fps = len(frames) / (SECONDS - 2)
            ahead = sum(samples) / max(len(samples), 1) * LINE_BYTES / RATE
            return fps, ahead
        finally:
            for p in procs:
                p.kill()
                p.wait()
            if getattr(caller, "sock", None) is not None:
                caller.sock.close()  # the caller's descriptor is the socket's own
            elif caller.master is not None:
                caller.hang_up()


def main():
    links = sys.argv[1:] or ["pty", "tcp", "socat"]
    for link in links:
        fps, ahead = measure(link)
        print("%-6s the seat: %5.1f frames a second, %6.1f s of the line ahead of the caller"
              % (link, fps, ahead))


if __name__ == "__main__":
    main()
