"""Drop files as today's BBS packages write them, from the door's start to its main menu.

Each BBS type gets the drop file its writer produces for one caller on COM1 at 38400 bit/s
(LF line ends, as a native Linux BBS writes them); the caller on a pty must see the title and
reach the main menu while the sysop's status rows show who is on. A drop file the door cannot
read ends it with one line before it has written anything.
"""

import os
import struct
import subprocess
import tempfile

import pytest

from door_session import answer, make_bbs
from vekterm import Caller, SysopPane, binary, checked_terminal, terminal_check

NAME, SECURITY, MINUTES = "Jane Driller", 50, 546


def callinfo(security=str(SECURITY)):
    """CALLINFO.BBS as a Wildcat writer fills it: rate code 6, its fixed port rate."""
    lines = [NAME, "6", "Tulsa, OK", security, str(MINUTES), "COLOR", "SECRET", "17", "0",
             "15:04", "15:04 03/14/27", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0", "99", "0", "9999",
             "918-555-1212", "03/14/27 15:04", "NOVICE", "All", "03/14/27", "7", "1", "0", "0",
             "0", "0", "8  { Databits }", "COM1", "01/01/70", "38400", "TELNET",
             "03/14/27 15:04", "0", "1"]
    assert len(lines) == 35
    return {"CALLINFO.BBS": lf_bytes(lines)}


def lf_bytes(lines):
    return "".join(line + "\n" for line in lines).encode("cp437")


def pcboard(users_sys_length=None):
    """PCBOARD.SYS with the connection type at the connect speed, and the call's USERS.SYS."""
    rec = bytearray(b" " * 128)
    rec[0:11] = b"-1 0 0-1 -1"
    rec[11:13] = b"YA"
    rec[13:18] = b"38400"
    rec[18:23] = b"Telne"  # "Telnet", cut to the field
    rec[23:25] = struct.pack("<H", 17)
    rec[25:29] = b"JANE"
    rec[40:46] = b"SECRET"
    rec[84:96] = NAME.upper().encode("ascii")
    rec[109:111] = struct.pack("<h", MINUTES)
    rec[111] = 1
    rec[112:119] = b"00:00 0"
    rec[125] = ord("1")
    header = struct.pack("<HIHHHH15sHHHIB", 1500, 17, 218, 40, 5, 5, b"", 0, 0, 0, 0, 0)
    user = bytearray(218)
    user[0:12] = NAME.upper().encode("ascii")
    user[105:107] = struct.pack("<h", SECURITY)
    users_sys = header + bytes(user) + bytes(25)
    assert len(header) == 40
    if users_sys_length is not None:
        users_sys = users_sys[:users_sys_length]
    return {"PCBOARD.SYS": bytes(rec), "USERS.SYS": users_sys}


def chain(seconds="%8d.00" % (MINUTES * 60)):
    """CHAIN.TXT as WWIV writes it: the seconds left with a decimal fraction."""
    return {"CHAIN.TXT": lf_bytes([
        "17", "JANE", NAME, "", "31", "F", "0", "03/14/27", "80", "25", str(SECURITY), "0", "0",
        "1", "1", seconds, "/bbs/gfiles/", "/bbs/data/", "NODE.LOG", "38400", "1",
        "Vek Test BBS", "The Sysop", "55445", "0", "0", "0", "0", "0", "8N1", "38400", "1"])}


def make_door(root, bbs_type, drop_files):
    """A door directory whose configuration names `bbs_type`, with only the given drop files."""
    make_bbs(root, user=NAME)
    config = os.path.join(root, "VEKOIL.CFG")
    with open(config, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = bbs_type.encode("ascii")
    with open(config, "wb") as f:
        f.write(b"\r\n".join(lines))
    drop = os.path.join(root, "drop")
    os.remove(os.path.join(drop, "door.sys"))
    for name, data in drop_files.items():
        with open(os.path.join(drop, name), "wb") as f:
            f.write(data)


CALLERS = [("WC", callinfo), ("PCB", pcboard), ("WWIV", chain)]


@pytest.mark.parametrize("bbs_type,drop", CALLERS, ids=[t for t, _ in CALLERS])
def test_caller_gets_the_title_and_the_main_menu(bbs_type, drop):
    with tempfile.TemporaryDirectory() as root:
        make_door(root, bbs_type, drop())
        caller = Caller()
        stem = os.path.join(root, "run")
        pane = SysopPane(checked_terminal(binary("VEKOIL") + " VEKOIL.CFG", stem), cwd=root,
                         env={"VEKOIL_COM1": caller.path},
                         name="vekdrop%d%s" % (os.getpid(), bbs_type))
        try:
            caller.wait_for("Press a key to continue")
            rows = pane.wait_for("Press a key to continue").splitlines()
            assert rows[23][1:len(NAME) + 1].upper() == NAME.upper()
            assert rows[24][1:19] == "Security Level: %d" % SECURITY
            assert rows[24][51:58] == "(38400)"
            assert rows[24][65:79] == "Time Left :%3d" % MINUTES
            caller.release_slave()
            answer(caller, "Press a key to continue", "x")
            answer(caller, "Please Choose P, H, I, or Q", "q")
            answer(caller, "Quit Now?", "y")
            answer(caller, "Would You Like To View The Scores?", "n")
            answer(caller, "Would You Like To Leave The Sysop Feedback?", "n")
            code, before, after = terminal_check(stem)
            assert code == 0
            assert before == after
        finally:
            pane.close()


FAILURES = [
    ("WC", callinfo(security="high"), "CALLINFO.BBS!"),
    ("PCB", pcboard(users_sys_length=257), "USERS!"),
    ("WWIV", chain(seconds="32760x"), "CHAIN.TXT!"),
]


def snapshot(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = (f.read(), os.stat(path).st_mtime_ns)
    return files


@pytest.mark.parametrize("bbs_type,files,tail", FAILURES, ids=[t for t, _, _ in FAILURES])
def test_unreadable_drop_file_ends_the_door_before_it_writes(bbs_type, files, tail):
    with tempfile.TemporaryDirectory() as root:
        make_door(root, bbs_type, files)
        before = snapshot(root)
        caller = Caller()
        env = dict(os.environ, VEKOIL_COM1=caller.path)
        proc = subprocess.run([binary("VEKOIL"), "VEKOIL.CFG"], cwd=root, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        assert proc.returncode == 0
        path = (os.path.join(root, "drop") + "/").upper()
        assert proc.stdout.decode("utf-8").strip("\r\n") == \
            "\a\a■ ERROR reading from file: " + path + tail
        assert snapshot(root) == before
        assert not caller.pump(0.2), "the door sent the caller something"


@pytest.mark.parametrize("port,reason", [
    (5, "COM5 is no port of the door's (COM1 to COM4)"),
    (1, "/nonexistent/tty: No such file or directory"),
])
def test_a_serial_port_that_does_not_open_says_why_and_fails(port, reason):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        with open(os.path.join(root, "drop", "door.sys"), "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = b"COM%d:" % port
        with open(os.path.join(root, "drop", "door.sys"), "wb") as f:
            f.write(b"\r\n".join(lines))
        env = dict(os.environ, VEKOIL_COM1="/nonexistent/tty")
        proc = subprocess.run([binary("VEKOIL"), "VEKOIL.CFG"], cwd=root, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        assert proc.returncode == 1
        assert proc.stdout.decode("utf-8").strip("\r\n").endswith(
            "\a\a■ ERROR: Unable to open the serial port: " + reason), proc.stdout
