"""The sysop's seat: a door running headless on the stdio link (the caller on a
pseudo-terminal, rendered by pyte) watched from a terminal of the sysop's own
(`VEKOIL --watch`, in tmux): the listing, the caller's screen cell for cell, the
sysop's keys, chat, detach and take-over, and the seat surviving a watcher that
dies or stops reading, another user, and a door killed and started again."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import pytest

from chat_screen import DIVIDER, game_cells, wait_until
from door_session import answer, make_bbs
from pane_view import PaneView
from stdio_link import cooked, to_choice_line
from vekterm import Caller, SysopPane, binary, faketime_env

SERVER = "vekseat%d" % os.getpid()


def watch_list(root, user=None):
    """`VEKOIL --watch` in the door directory: (exit code, stdout, stderr)."""
    cmd = [binary("VEKOIL"), "--watch"]
    if user:
        cmd = ["runuser", "-u", user, "--"] + cmd
    out = subprocess.run(cmd, cwd=root, capture_output=True, text=True, timeout=10)
    return out.returncode, out.stdout, out.stderr


def node_row(listing, node=1):
    for line in listing.splitlines():
        if re.match(r"\s*%d\s" % node, line):
            return line
    return None


class Doors:
    """Doors on stdio pseudo-terminals and seat panes; all ended at the test's end."""

    def __init__(self):
        self.made, self.panes = [], []

    def door(self, root, env=None, user=None):
        caller = Caller()
        cooked(caller._slave)
        cmd = [binary("VEKOIL"), "VEKOIL.CFG", "--stdio"]
        proc = subprocess.Popen(cmd, cwd=root, user=user,
                                stdin=caller._slave, stdout=caller._slave,
                                stderr=subprocess.PIPE, env=env)
        caller.release_slave()
        self.made.append((caller, proc))
        return caller, proc

    def seat(self, root, node=1):
        pane = SysopPane(binary("VEKOIL") + " --watch %d" % node, root,
                         name="seat%d_%d" % (os.getpid(), len(self.panes)), server=SERVER)
        self.panes.append(pane)
        return pane

    def close(self):
        for pane in self.panes:
            subprocess.run(pane.tmux + ["kill-session", "-t", pane.name], stderr=subprocess.DEVNULL)
        subprocess.run(["tmux", "-L", SERVER, "kill-server"], stderr=subprocess.DEVNULL)
        for caller, proc in self.made:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            if caller.master is not None:
                caller.hang_up()


@pytest.fixture
def doors():
    d = Doors()
    yield d
    d.close()


def watcher_pid(root):
    """The pid of the process holding node 1's seat, from the listing."""
    _, out, _ = watch_list(root)
    m = re.search(r"watched by pid (\d+)", node_row(out) or "")
    assert m, out
    return int(m.group(1))


def door_files(root):
    """Every file the door left in its directory (not the seats), the log's time stamps
    masked: name -> bytes."""
    files = {}
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if os.path.isfile(path) and name != "VEKOIL.CFG":  # the test's own
            with open(path, "rb") as f:
                data = f.read()
            if name.startswith("VEKOIL.") and name[7:].isdigit():
                data = re.sub(rb"\d\d:\d\d:\d\d", b"hh:mm:ss", data)
            files[name] = data
    return files


def test_the_sysop_watches_a_headless_node_takes_its_keys_and_chats(doors):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = doors.door(root)
        to_choice_line(caller)

        code, out, _ = watch_list(root)
        assert code == 0
        row = node_row(out)
        assert row and "Jane Caller" in row and "game" in row and "free" in row, out

        # Attached: the caller's field cell for cell, with the status rows below it.
        pane = doors.seat(root)
        pane.wait_for("Your Choice >>")
        caller.pump(0.3)
        wait_until(lambda: game_cells(PaneView(pane).screen) == game_cells(caller.screen),
                   "the caller's field on the seat")
        view = PaneView(pane)
        assert "Jane Caller" in view.row(24) and "[CTRL]+[]] Detach" in view.row(24)
        assert "Time Left : 60" in view.row(25)
        assert "watched by pid" in node_row(watch_list(root)[1])

        # F7 and F6: five minutes more, and less, on the status row and in the session's time.
        pane.keys("F7")
        pane.wait_for("Time Left : 65")
        assert re.search(r"\s65\s", node_row(watch_list(root)[1]))
        pane.keys("F7", "F7", "F6")
        pane.wait_for("Time Left : 70")
        assert re.search(r"\s70\s", node_row(watch_list(root)[1]))

        # Home: the help line, the detach key beside the sysop's other keys.
        pane.keys("Home")
        pane.wait_for("[F9] Quit Door")
        assert "[CTRL]+[]] Detach" in PaneView(pane).row(25)
        assert "Drop To DOS" not in pane.capture()  # no such key at a seat
        pane.keys("Home")
        pane.wait_for("Time Left : 70")

        # The DOS-shell key has no terminal to run on: a notice, and the game goes on.
        pane.keys("M-d")
        pane.wait_for("No DOS shell from a seat")
        assert "Your sysop has dropped to DOS" not in caller.text()

        # F10: chat both ways.
        pane.keys("F10")
        caller.wait_for(DIVIDER)
        assert "chat" in node_row(watch_list(root)[1])
        pane.keys("-l", "hello from the seat")
        caller.wait_for("hello from the seat")
        caller.type("hi sysop", pause=0.01)
        pane.wait_for("hi sysop")
        pane.keys("Escape")
        caller.wait_for("Your Choice >>")
        pane.wait_for("Your Choice >>")

        # Ctrl-]: the watcher leaves, the session goes on as it was.
        pane.keys("C-]")
        pane.wait_for("Detached from node 1; the session goes on.")
        pane.wait_for("EXIT=0")
        assert "free" in node_row(watch_list(root)[1])
        caller.type("b")
        caller.wait_for("Buy Which Property >>")

        # A second seat while one is held: refused, then taken over on a yes.
        first = doors.seat(root)
        first.wait_for("Buy Which Property >>")
        second = doors.seat(root)
        second.wait_for("Take it over? (Y/N)")
        second.keys("n", "Enter")
        second.wait_for("The seat stays where it is.")
        second.wait_for("EXIT=1")
        third = doors.seat(root)
        third.wait_for("Take it over? (Y/N)")
        third.keys("y", "Enter")
        third.wait_for("Buy Which Property >>")
        first.wait_for("was taken over by pid")
        first.wait_for("EXIT=0")

        # F9 at the seat ends the caller's session with exit code 0.
        third.keys("F9")
        assert proc.wait(timeout=10) == 0
        third.wait_for("The session on node 1 has ended.")
        # The BBS's log is told the session ended early, and by whom.
        assert proc.stderr.read() == b"VEKOIL: node 1, caller Jane Caller: ended by the sysop (F9)\n"
        assert node_row(watch_list(root)[1]) is None
        assert os.listdir(os.path.join(root, "VEKSEAT")) == ["node1.lock"]


def test_f9_at_the_seat_leaves_the_files_f9_at_the_door_leaves(doors):
    """The same game to its choice line, ended by F9 at the door's own terminal and at a
    seat: the door directory holds the same files with the same bytes."""
    left = []
    for at_seat in (False, True):
        with tempfile.TemporaryDirectory() as root:
            make_bbs(root)
            env = faketime_env("2027-01-04 10:00:00")
            if at_seat:
                caller, proc = doors.door(root, env=env)
                to_choice_line(caller)
                pane = doors.seat(root)
                pane.wait_for("Your Choice >>")
                pane.keys("F9")
                code = proc.wait(timeout=10)
                assert code == 0, "the door ended with %s; its stderr:\n%s\nthe seat:\n%s" % (
                    code, proc.stderr.read().decode("latin-1"), pane.capture())
            else:
                caller = Caller()
                pane = SysopPane(binary("VEKOIL") + " VEKOIL.CFG", root,
                                 env={"VEKOIL_COM1": caller.path, "LD_PRELOAD": env["LD_PRELOAD"],
                                      "FAKETIME": env["FAKETIME"]},
                                 name="seatf9%d" % os.getpid(), server=SERVER)
                doors.panes.append(pane)
                to_choice_line(caller)
                pane.wait_for("Your Choice >>")
                pane.keys("F9")
                pane.wait_for("EXIT=0")
                caller.hang_up()
            left.append(door_files(root))
    assert left[0] == left[1]
    assert b"played game number 1" in left[1]["VEKOIL.1"]


def write_help_file(root, lines=3000):
    with open(os.path.join(root, "VEKOIL.HLP"), "wb") as f:
        for i in range(lines):
            f.write(b"%5d the well runs deeper than the last one and the oil is still down there\r\n"
                    % (i + 1))


@pytest.mark.parametrize("how", ["killed", "stopped"])
def test_a_watcher_that_dies_or_stops_reading_never_holds_up_the_listing(doors, how):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help_file(root)
        caller, proc = doors.door(root)
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
        pane = doors.seat(root)
        pane.wait_for("Please Choose P, H, I, or Q")
        pid = watcher_pid(root)
        answer(caller, "Please Choose P, H, I, or Q", "i")
        caller.wait_for("]onstop")
        caller.pump(0.3)
        caller.type("n")
        caller.pump(0.05)
        os.kill(pid, signal.SIGKILL if how == "killed" else signal.SIGSTOP)
        try:
            start = time.time()
            caller.wait_for("Press a key to continue", timeout=30)
            assert b" 3000 the well" in caller.raw
            assert time.time() - start < 10
            caller.pump(0.3)
            caller.type("x")
            caller.wait_for("Please Choose P, H, I, or Q")
            assert proc.poll() is None
            if how == "killed":  # the seat is free again for the next watcher
                wait_until(lambda: "free" in (node_row(watch_list(root)[1]) or ""), "a free seat")
        finally:
            if how == "stopped":
                os.kill(pid, signal.SIGCONT)


def test_a_watcher_told_to_end_gives_its_terminal_back_and_frees_the_seat(doors):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller, proc = doors.door(root)
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
        pane = doors.seat(root)
        pane.wait_for("Please Choose P, H, I, or Q")
        os.kill(watcher_pid(root), signal.SIGTERM)
        pane.wait_for("EXIT=143")
        shown = subprocess.run(pane.tmux + ["display", "-p", "-t", pane.name,
                                            "#{alternate_on} #{pane_tty}"],
                               capture_output=True, text=True, check=True).stdout.split()
        assert shown[0] == "0"  # the shell's own screen again
        mode = subprocess.run(["stty", "-F", shown[1]], capture_output=True, text=True).stdout
        assert "-icanon" not in mode and "-echo" not in mode, mode
        wait_until(lambda: "free" in (node_row(watch_list(root)[1]) or ""), "a free seat")
        assert proc.poll() is None


@pytest.mark.skipif(os.geteuid() != 0 or shutil.which("runuser") is None,
                    reason="needs root and runuser to act as another user")
def test_another_user_is_refused(doors):
    with tempfile.TemporaryDirectory() as root:
        os.chmod(root, 0o755)  # the door directory itself is open; its seats are not
        make_bbs(root)
        caller, proc = doors.door(root)
        to_choice_line(caller)
        assert node_row(watch_list(root)[1])
        for args in ([], ["1"]):
            out = subprocess.run(["runuser", "-u", "nobody", "--", binary("VEKOIL"), "--watch"] + args,
                                 cwd=root, capture_output=True, text=True, timeout=10)
            assert out.returncode == 1, out
            assert "belong to another user" in out.stderr, out
        assert oct(os.stat(os.path.join(root, "VEKSEAT")).st_mode & 0o777) == "0o700"
        assert oct(os.stat(os.path.join(root, "VEKSEAT", "node1")).st_mode & 0o777) == "0o600"
        assert proc.poll() is None


def test_a_node_killed_and_started_again_gets_its_seat_back_and_a_live_one_keeps_it(doors):
    with tempfile.TemporaryDirectory() as base:
        # A door directory whose path is longer than a socket address holds.
        root = os.path.join(base, "d" * 60, "e" * 60)
        os.makedirs(root)
        make_bbs(root)
        caller, proc = doors.door(root)
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
        proc.kill()
        proc.wait()
        assert "node1" in os.listdir(os.path.join(root, "VEKSEAT"))  # left behind
        assert node_row(watch_list(root)[1]) is None

        caller, proc = doors.door(root)
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
        assert "main menu" in node_row(watch_list(root)[1])
        pane = doors.seat(root)
        pane.wait_for("Please Choose P, H, I, or Q")

        # A second door started by mistake with the same node number runs without a
        # seat; the live one keeps its own and its watcher.
        other, other_proc = doors.door(root)
        other.wait_for("Press a key to continue")
        other_proc.kill()
        other_proc.wait()
        assert b"no sysop seat: node 1 runs already" in other_proc.stderr.read()
        assert "watched by pid" in node_row(watch_list(root)[1])
        pane.keys("F7")
        pane.wait_for("Time Left : 65")


def test_a_door_on_its_own_terminal_keeps_it_beside_the_seat(doors):
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller = Caller()
        local = SysopPane(binary("VEKOIL") + " VEKOIL.CFG", root, env={"VEKOIL_COM1": caller.path},
                          name="seatlocal%d" % os.getpid(), server=SERVER)
        doors.panes.append(local)
        try:
            answer(caller, "Press a key to continue", "x")
            caller.wait_for("Please Choose P, H, I, or Q")
            local.wait_for("Please Choose P, H, I, or Q")
            seat = doors.seat(root)
            seat.wait_for("Please Choose P, H, I, or Q")
            # Keys at either end act on the session; both screens show it.
            seat.keys("F7")
            local.wait_for("Time Left : 65")
            seat.wait_for("Time Left : 65")
            local.keys("Home")
            seat.wait_for("[F9] Quit Door")
            local.wait_for("[F9] Quit Door")
            assert "Detach" not in local.capture()  # the detach key is the seat's alone
            assert "[ALT]+[D] Drop To DOS" in local.capture()
            local.keys("F9")
            local.wait_for("EXIT=0")
            seat.wait_for("The session on node 1 has ended.")
        finally:
            caller.hang_up()


HOSTILE_FRAME = (b"\x1b]0;TITLE SET BY seatevil\x07\x1b]52;c;aHVudGVyMg==\x07\x1b[?1049l"
                 b"\x1b[2;1H\x1b[0;93;44m1 Trusted Caller\x1b[0m")


def pane_state(pane):
    """The pane's title and the tmux server's paste buffers (what OSC 52 would fill)."""
    title = subprocess.run(pane.tmux + ["display", "-p", "-t", pane.name, "#{pane_title}"],
                           capture_output=True, text=True).stdout.strip()
    buffers = subprocess.run(pane.tmux + ["list-buffers"], capture_output=True, text=True).stdout
    return title, buffers


def fake_seat(root, log, user=None):
    """A listener of `user` (root when None) on VEKSEAT/node1 that paints a title, a
    clipboard write and a fake caller; it writes down what it is sent to `log`."""
    here = os.path.dirname(os.path.abspath(__file__))
    cmd = ["/usr/bin/python3", os.path.join(here, "fake_seat.py"), root, "1", log,
           HOSTILE_FRAME.hex()]
    if user:
        cmd = ["runuser", "-u", user, "--"] + cmd
    # A session of its own: runuser's child goes with it when the test stops it.
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, start_new_session=True)
    assert proc.stdout.readline() == b"listening\n"
    return proc


def stop_seat(proc):
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()


@pytest.mark.skipif(os.geteuid() != 0 or shutil.which("runuser") is None,
                    reason="needs root and runuser to plant another user's seat")
def test_root_watches_no_seat_another_user_planted_and_no_seat_sets_up_its_terminal(doors):
    with tempfile.TemporaryDirectory() as base:
        root = os.path.join(base, "bbs")
        os.mkdir(root)
        log = os.path.join(base, "listener.log")
        open(log, "wb").close()
        os.chmod(base, 0o755)
        os.chmod(log, 0o666)

        # The owner's own (fake) seat is watched, but only its text and colours reach
        # the terminal: no title, no clipboard.
        os.mkdir(os.path.join(root, "VEKSEAT"), 0o700)
        own = fake_seat(root, log)
        try:
            pane = doors.seat(root)
            pane.wait_for("1 Trusted Caller")
            title, buffers = pane_state(pane)
            assert "seatevil" not in title and buffers == "", (title, buffers)
        finally:
            stop_seat(own)
        shutil.rmtree(os.path.join(root, "VEKSEAT"))
        open(log, "wb").close()

        # A door directory others may write, VEKSEAT and its listener planted by nobody;
        # then the same VEKSEAT in a door directory only root may write.
        os.chmod(root, 0o777)
        seats = os.path.join(root, "VEKSEAT")
        subprocess.run(["runuser", "-u", "nobody", "--", "mkdir", "-m", "0700", seats], check=True)
        planted = fake_seat(root, log, user="nobody")
        try:
            for mode, line in ((0o777, "the door directory may be written by other users"),
                               (0o755, "VEKSEAT belongs to nobody (uid 65534), not to the door "
                                       "directory's owner root (uid 0)")):
                os.chmod(root, mode)
                code, out, err = watch_list(root)
                assert code == 1 and line in err and "Trusted" not in out, (out, err)
                pane = doors.seat(root)
                shown = pane.wait_for("EXIT=1")
                assert "VEKOIL --watch: " + line in shown.replace("\n", ""), shown
                pane.keys("hunter2", "Enter", "F9")
                time.sleep(0.3)
                title, buffers = pane_state(pane)
                assert "seatevil" not in title and buffers == "", (title, buffers)
            with open(log, "rb") as f:
                assert f.read() == b""  # no watcher ever connected
        finally:
            stop_seat(planted)


def test_a_linked_seat_directory_is_never_followed(doors):
    with tempfile.TemporaryDirectory() as base:
        other, mine = os.path.join(base, "other"), os.path.join(base, "mine")
        for d in (other, mine):
            os.mkdir(d)
            make_bbs(d)
        caller, proc = doors.door(other)
        to_choice_line(caller)
        assert node_row(watch_list(other)[1])
        os.symlink(os.path.join(other, "VEKSEAT"), os.path.join(mine, "VEKSEAT"))
        line = "VEKSEAT is a link or no directory; no seat is watched through it"
        code, out, err = watch_list(mine)
        assert code == 1 and line in err and "Jane" not in out, (out, err)
        pane = doors.seat(mine)
        assert "VEKOIL --watch: " + line in pane.wait_for("EXIT=1").replace("\n", "")
        assert "free" in node_row(watch_list(other)[1])


def stdio_door(doors, root, link, env):
    """A door on the stdio link whose caller sits on a pseudo-terminal or a socket."""
    if link == "pty":
        return doors.door(root, env=env)
    door_end, caller_end = socket.socketpair()
    proc = subprocess.Popen([binary("VEKOIL"), "VEKOIL.CFG", "--stdio"], cwd=root,
                            stdin=door_end, stdout=door_end, stderr=subprocess.PIPE, env=env)
    door_end.close()
    caller = Caller(fd=caller_end.fileno())
    caller.sock = caller_end  # kept open as long as the caller
    doors.made.append((caller, proc))
    return caller, proc


def door_at_the_menu_with_a_seat(doors, root, link):
    """A door with a long help file on `link`, its caller at the main menu, and the
    sysop's seat attached to it: (caller, door process, seat pane)."""
    make_bbs(root)
    write_help_file(root, lines=9000)
    caller, proc = stdio_door(doors, root, link, faketime_env("2027-01-04 10:00:00"))
    answer(caller, "Press a key to continue", "x")
    caller.wait_for("Please Choose P, H, I, or Q")
    return caller, proc, doors.seat(root)


def stop_reading_a_listing(caller, root):
    """The caller asks for the instructions non-stop and reads no more: the line fills
    and the door waits on it."""
    answer(caller, "Please Choose P, H, I, or Q", "i")
    caller.wait_for("]onstop")
    caller.pump(0.3)
    assert "instructions" in node_row(watch_list(root)[1])
    os.write(caller.master, b"n")
    time.sleep(3)


@pytest.mark.parametrize("link", ["pty", "socket"])
def test_the_sysops_keys_act_at_once_while_a_caller_stops_reading_a_listing(doors, link):
    """F7 and F9 at the seat while the door waits for a caller who stopped reading a
    non-stop listing: F7 on the status rows at once, F9 ends the door with exit code 0
    and the files F9 leaves at the main menu."""
    left, taken = [], {}
    for listing in (False, True):
        with tempfile.TemporaryDirectory() as root:
            caller, proc, pane = door_at_the_menu_with_a_seat(doors, root, link)
            pane.wait_for("Please Choose P, H, I, or Q")
            if listing:
                stop_reading_a_listing(caller, root)
                assert proc.poll() is None
                start = time.time()
                pane.keys("F7")
                pane.wait_for("Time Left : 65", timeout=10)
                taken["F7"] = time.time() - start
            start = time.time()
            pane.keys("F9")
            code = proc.wait(timeout=10)
            taken["F9" if listing else "F9 at the menu"] = time.time() - start
            assert code == 0, proc.stderr.read()
            # The one line of a session ended without the caller's goodbye.
            assert proc.stderr.read().endswith(b": ended by the sysop (F9)\n")
            pane.wait_for("The session on node 1 has ended.")
            left.append(door_files(root))
    assert left[0] == left[1]
    print("%s link: F7 shown after %.2f s, the door ended %.2f s after F9" %
          (link, taken["F7"], taken["F9"]))
    # Before, the keys waited for the caller to read again (minutes); the figures
    # themselves are printed above.
    assert taken["F7"] < 3 and taken["F9"] < 3, taken


def wait_doing(root, stuck, timeout=3):
    """Waits until node 1's "doing" column says chat (`stuck` true) or no longer does."""
    deadline = time.time() + timeout
    while ("chat" in node_row(watch_list(root)[1])) != stuck:
        assert time.time() < deadline, watch_list(root)
        time.sleep(0.05)


@pytest.mark.parametrize("link", ["pty", "socket"])
def test_a_chat_opened_while_a_caller_stops_reading_shows_and_ends_at_once(doors, link):
    """F10 at the seat while the caller has stopped reading a non-stop listing: the chat
    opens and the seat shows it as typed; ESC ends it at once, though nothing the chat
    sent was read; F9 then ends the door."""
    with tempfile.TemporaryDirectory() as root:
        caller, proc, pane = door_at_the_menu_with_a_seat(doors, root, link)
        stop_reading_a_listing(caller, root)
        pane.keys("F10")
        wait_doing(root, True)
        pane.wait_for("Chat Mode", timeout=3)
        pane.keys("h", "i", "Escape")
        wait_doing(root, False)
        pane.keys("F9")
        assert proc.wait(timeout=10) == 0, proc.stderr.read()


@pytest.mark.skipif(os.geteuid() != 0 or shutil.which("runuser") is None,
                    reason="needs root and runuser to run doors as two users")
def test_a_door_run_as_root_leaves_the_owners_seats_working(doors):
    with tempfile.TemporaryDirectory() as base:
        os.chmod(base, 0o755)
        root = os.path.join(base, "bbs")
        os.mkdir(root)
        make_bbs(root)
        subprocess.run(["chown", "-R", "nobody", root], check=True)
        seats = os.path.join(root, "VEKSEAT")

        # As root: no seat in the owner's directory, said once.
        caller, proc = doors.door(root)
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
        assert not os.path.exists(seats)
        proc.kill()
        proc.wait()
        said = proc.stderr.read().decode()
        line = ("VEKOIL: no sysop seat: the door runs as root (uid 0), the door directory "
                "belongs to nobody (uid 65534); run the door as its owner to have a seat")
        assert said.count(line) == 1, said
        # What an earlier root run left: its own VEKSEAT. (The data files root's run made
        # go back to their owner; the seats are what is looked at here.)
        os.mkdir(seats, 0o700)
        open(os.path.join(seats, "node1.lock"), "w").close()
        for name in os.listdir(root):
            if name != "VEKSEAT":
                os.chown(os.path.join(root, name), 65534, -1)

        # The owner's door moves it aside and keeps its seat; its user watches.
        caller, proc = doors.door(root, user="nobody")
        answer(caller, "Press a key to continue", "x")
        caller.wait_for("Please Choose P, H, I, or Q")
        code, out, err = watch_list(root, user="nobody")
        assert code == 0 and "Jane Caller" in (node_row(out) or ""), (out, err)
        assert os.stat(seats).st_uid == 65534
        assert os.stat(os.path.join(root, "VEKSEAT.root")).st_uid == 0
        proc.kill()
        proc.wait()
        said = proc.stderr.read().decode()
        assert said.count("VEKOIL: VEKSEAT was root (uid 0)'s (a door ran as that user); moved "
                          "aside to VEKSEAT.root for that user to remove") == 1, said
