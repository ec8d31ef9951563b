"""The real FidoNet chain on 127.0.0.1 that the league mail tests run over: a
BBS (`Bbs`) with its league tree, a *.MSG netmail directory, the tosser
crashmail and the mailer binkd on ports chosen at run time, the programs
found (`program`), free ports, and the servers stopped and files waited for.
"""

import os
import shutil
import socket
import subprocess
import time



BUILD = os.environ.get("VEK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
TOOL = os.path.join(BUILD, "tests", "league_mail_tool")
SEARCH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
PASSWORD = "leaguepw"
TIMEOUT = 60


def program(name):
    path = shutil.which(name, path=SEARCH)
    assert path, f"{name} is not installed (scripts/install-deps installs it)"
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Bbs:
    """One BBS: league tree under bbs/, the mailer's directories beside it."""

    def __init__(self, root, name, address, hub, route=""):
        self.name, self.address = name, address
        self.dir = os.path.join(root, name)
        self.bbs = os.path.join(self.dir, "bbs")
        for d in ("netmail", "inbound", "insecure", "outbound", "tmp", "bad", "log",
                  "bbs/INFILES", "bbs/OUTFILES", "bbs/OUTZIP", "bbs/INZIP"):
            os.makedirs(os.path.join(self.dir, d))
        self.netmail = os.path.join(self.dir, "netmail")
        self.inbound = os.path.join(self.dir, "inbound")
        self.outbound = os.path.join(self.dir, "outbound")
        cfg = [address, hub, "Vek Oil", self.netmail, self.inbound,
               "INFILES", "OUTFILES", "OUTZIP", "INZIP", f"BBS {name}", "C"]
        self.write("bbs/VOIBBS.CFG", "\r\n".join(cfg) + "\r\n")
        if route:
            self.write("bbs/ROUTE.CFG", route)
        self.port = free_port()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", newline="") as f:
            f.write(text)

    def configure(self, peer):
        """crashmail and binkd for talking to the one peer."""
        d = self.dir
        self.write("crashmail.prefs", f"""\
SYSOP "Sysop {self.name}"
LOGFILE "{d}/log/crashmail.log"
LOGLEVEL 6
DUPEFILE "{d}/tmp/crashmail.dupes" 200
DUPEMODE BAD
MAXPKTSIZE 50
MAXBUNDLESIZE 100
DEFAULTZONE 1
INBOUND "{d}/inbound"
OUTBOUND "{d}/outbound"
TEMPDIR "{d}/tmp"
CREATEPKTDIR "{d}/tmp"
PACKETDIR "{d}/outbound"
STATSFILE "{d}/tmp/crashmail.stats"
FORCEINTL
ALLOWKILLSENT
NODIRECTATTACH
FILEATTACH "{peer.address}"
AKA {self.address}
DOMAIN "fidonet"
NODE {peer.address} "" "{PASSWORD}"
ROUTE "{peer.address}" "{peer.address}" {self.address}
NETMAIL "NETMAIL" {self.address} MSG "{d}/netmail"
AREA "BAD" {self.address} MSG "{d}/bad"
""")
        self.write("binkd.cfg", f"""\
domain fidonet {d}/outbound 1
address {self.address}@fidonet
sysname "BBS {self.name}"
location "Loopback"
nodeinfo 115200,TCP,BINKP
sysop "Sysop {self.name}"
log {d}/log/binkd.log
loglevel 6
conlog 4
listen 127.0.0.1:{self.port}
bindaddr 127.0.0.1
try 1
pid-file {d}/tmp/binkd.pid
inbound {d}/inbound
inbound-nonsecure {d}/insecure
temp-inbound {d}/tmp
prescan
node {peer.address}@fidonet -nr 127.0.0.1:{peer.port} {PASSWORD}
""")

    def league(self, *args):
        env = dict(os.environ, PATH=BUILD + ":" + os.environ.get("PATH", ""))
        run = subprocess.run([TOOL, self.bbs, *args], env=env, capture_output=True, text=True,
                             encoding="cp437", timeout=TIMEOUT)
        return run.returncode, run.stdout

    def crashmail(self, command):
        run = subprocess.run([program("crashmail"), "SETTINGS", self.path("crashmail.prefs"), command],
                             capture_output=True, text=True, timeout=TIMEOUT)
        assert run.returncode == 0, run.stdout + run.stderr

    def call(self, poll=None):
        """One binkd client run: calls the peer (polling it when asked) and quits."""
        args = [program("binkd"), "-p"] + (["-P", poll] if poll else []) + [self.path("binkd.cfg")]
        subprocess.run(args, capture_output=True, timeout=TIMEOUT, check=True)

    def serve(self):
        server = subprocess.Popen([program("binkd"), "-s", self.path("binkd.cfg")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            assert server.poll() is None, "binkd server ended: " + self.log()
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return server
            except OSError:
                time.sleep(0.05)
        server.kill()
        raise AssertionError("binkd server does not listen")

    def outbound_files(self):
        return sorted(os.listdir(self.outbound))

    def log(self):
        try:
            with open(self.path("log/binkd.log")) as f:
                return f.read()
        except OSError:
            return ""


def stop(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def wait_for(path):
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    return os.path.exists(path)
