"""The sysop guide's notes on callers' clients, tried as written: plink over telnet to the
guide's telnet node, in a UTF-8 terminal and in one of code page 437 (the door finds each
caller's set), and OpenSSH's server with the guide's forced command, the caller's ssh in a
UTF-8 terminal. Each plays from the logon through the title to the field and leaves by the
thanks screen; the accented name reaches the player file in code page 437."""

import codecs
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import pexpect
import pytest

from after_game import answer_after_game
from door_session import make_bbs
from telnet_link import TelnetNode, door_pids, doc_lines, free_port, gone_within
from vekterm import Caller, binary

ART = "═║╔▀█▐▌╥─"


def client(argv, encoding):
    """A client program on a pseudo-terminal of 80x25, its screen rendered by pyte in
    `encoding`."""
    child = pexpect.spawn(argv[0], argv[1:], dimensions=(25, 80))
    caller = Caller(fd=child.child_fd, encoding=encoding)
    if encoding == "utf-8":
        # The logon's marks go out before the door knows the set: shown as replacements.
        caller._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
    return child, caller


def play_through(caller, name):
    caller.wait_for("Please enter your name:")
    caller.type(name + "\r")
    caller.wait_for("Press a key to continue")
    caller.pump(0.3)
    title = "\n".join(caller.screen.display)
    assert sum(ch in title for ch in ART) >= 4, title
    assert "\ufffd" not in title and "\u252c\u00f3" not in title, title
    caller.type("x")
    caller.wait_for("Please Choose P, H, I, or Q")
    caller.pump(0.4)
    caller.type("p")
    caller.wait_for("Your Choice >>")
    caller.pump(0.4)
    field = "\n".join(caller.screen.display)
    assert "[ Player Stats ]" in field and "\ufffd" not in field, field
    caller.type("q")
    answer_after_game(caller, "Thanks for Playing", "n")


def play_and_leave(root, argv, encoding, name):
    """The client `argv` plays as `name` and leaves; the client and the door end with the
    session, and the accented name is in the player file in code page 437."""
    child, caller = client(argv, encoding)
    try:
        play_through(caller, name)
        child.expect(pexpect.EOF, timeout=10)
        assert gone_within(root, 10), "the door did not end after the thanks screen"
        with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
            assert b"JOS\x82" in f.read().upper()
    finally:
        child.close(force=True)
        for pid in door_pids(root):
            os.kill(pid, signal.SIGKILL)


@pytest.mark.skipif(shutil.which("plink") is None, reason="plink (putty-tools) is not installed")
@pytest.mark.parametrize("encoding", ["utf-8", "cp437"])
def test_plink_over_telnet_plays_in_either_character_set(encoding):
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        make_bbs(root)
        node = TelnetNode(root)
        try:
            play_and_leave(root, ["plink", "-telnet", "-P", str(node.port), "127.0.0.1"],
                           encoding, "José Plink")
        finally:
            node.stop()


def forced_command_block(user, root):
    """The guide's `Match User play` block, for `user` and the door directory `root`."""
    lines = list(doc_lines())
    start = next(i for i, line in enumerate(lines) if line.strip() == "Match User play")
    block = []
    for line in lines[start:]:
        if not line.strip():
            break
        block.append(line.strip().replace("Match User play", "Match User " + user)
                     .replace("cd /srv/vekoil", "cd " + root)
                     .replace("/usr/local/bin/VEKOIL", binary("VEKOIL")))
    assert any(line.startswith("ForceCommand ") for line in block), block
    return block


class SshServer:
    """OpenSSH's server on a free loopback port with a host key and one authorized client
    key of its own (in `keys`), the guide's forced command for this user."""

    def __init__(self, root, keys):
        self.key = os.path.join(keys, "caller")
        for name in ("host", "caller"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(keys, name)], check=True)
        shutil.copy(self.key + ".pub", os.path.join(keys, "authorized_keys"))
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation
        user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        self.port = free_port()
        config = os.path.join(keys, "sshd_config")
        with open(config, "w") as f:
            f.write("\n".join([
                "Port %d" % self.port, "ListenAddress 127.0.0.1",
                "HostKey " + os.path.join(keys, "host"),
                "PidFile " + os.path.join(keys, "sshd.pid"),
                "AuthorizedKeysFile " + os.path.join(keys, "authorized_keys"),
                "StrictModes no", "UsePAM no", "PasswordAuthentication no",
                "KbdInteractiveAuthentication no", "PermitRootLogin prohibit-password",
            ] + forced_command_block(user, root)) + "\n")
        self.proc = subprocess.Popen([shutil.which("sshd") or "/usr/sbin/sshd", "-D", "-e",
                                      "-f", config], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                assert self.proc.poll() is None, self.proc.stderr.read().decode()
                assert time.time() < deadline, "sshd never listened"
                time.sleep(0.05)

    def caller_command(self):
        return ["ssh", "-tt", "-F", "/dev/null", "-p", str(self.port), "-i", self.key,
                "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "127.0.0.1"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


@pytest.mark.skipif(os.geteuid() != 0 or shutil.which("sshd") is None
                    and not os.path.exists("/usr/sbin/sshd"),
                    reason="needs root and OpenSSH's server (a server of the test's own)")
def test_ssh_with_the_guides_forced_command_plays_in_utf8():
    with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as keys:
        root = os.path.realpath(root)
        make_bbs(root)
        server = SshServer(root, keys)
        try:
            play_and_leave(root, server.caller_command(), "utf-8", "José Ssh")
        finally:
            server.stop()
