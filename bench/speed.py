#!/usr/bin/python3
"""The door's speed figures side by side, in one run.

(a) a 9,000-line help file paged non-stop to a caller on a pseudo-terminal,
    beside `cat` of the very bytes the caller received through a fresh
    pseudo-terminal: seconds (median of 5) and their ratio;
(b) the local ANSI interpreter beside libvterm on a 10 MB door-like stream
    (build/bench/ansi_vterm_bench): MB/s, median of 5, and their ratio;
(c) the logon lookup in OILUSER.DAT of 1,000 / 10,000 / 100,000 players,
    the caller last and absent; and the monthly maintenance closing last
    month for 100,000 and 1,000,000 players (every record of OILUSER.DAT
    reset, HISCORE.DAT and the bulletins rewritten) beside the same file read
    and written back unchanged in the same pieces
    (build/bench/logon_lookup_bench): CPU ms, median of 5, and their ratio;
(d) the frames the sysop's screen gets during the listing of (a) when the
    door's stdout is a tmux pane (writes to stdout counted by strace);
(e) connect to title: milliseconds from the door's start to the arrival of
    the title screen's "Press a key to continue" on a pseudo-terminal read
    raw, whose terminal answers the cursor probe the moment it arrives, and
    from that answer to the title; beside a minimal C program doing the same
    on the same kind of pseudo-terminal (build/bench/title_reference):
    median of 5, and their ratio.
(f) the frames a sysop's seat (`VEKOIL --watch 1` in a tmux pane, its writes
    to stdout counted by strace) gets from a headless door during the listing
    of (a) at full speed, during it to a caller taking 200 KB/s, and during
    20 s of it to a caller reading a steady 960 bytes a second (9600 bit/s);
    and on the door's own screen (as (d)) during 20 s to such a caller.

Usage: bench/speed.py [build directory]   (default: build/ beside bench/)
"""

import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
if len(sys.argv) > 1:
    os.environ["VEK_BUILD_DIR"] = os.path.abspath(sys.argv[1])
os.environ.setdefault("VEK_BUILD_DIR", os.path.join(HERE, "..", "build"))

import e2e_helpers  # noqa: E402,F401  (tests/e2e on the path)
from door_session import make_bbs, start_door  # noqa: E402
from vekterm import Caller, SysopPane, binary  # noqa: E402

RUNS = 5
HELP_LINES = 9000
END_MARK = b"Press a key to continue"


def write_help_file(root):
    """VEKOIL.HLP of 9,000 lines of about 100 characters (about 900 KB)."""
    words = ["drill", "well", "oil", "lot", "the", "computer", "strikes", "dry", "income",
             "bonus", "$25,000", "levels", "deeper", "field", "turn", "money", "wins"]
    with open(os.path.join(root, "VEKOIL.HLP"), "wb") as f:
        for i in range(HELP_LINES):
            line = "%5d " % (i + 1)
            k = i
            while len(line) < 96:
                line += words[k % len(words)] + " "
                k = k * 7 + 3
            f.write(line.rstrip().encode("ascii") + b"\r\n")


def read_until(fd, mark, timeout=60.0):
    """Reads the line until `mark` has arrived; every byte read.

    Only the newest piece is searched, so the reader costs the same for any sender.
    """
    got = bytearray()
    deadline = time.time() + timeout
    while True:
        left = deadline - time.time()
        if left <= 0:
            raise AssertionError("never saw %r" % mark)
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            continue
        data = os.read(fd, 65536)
        if not data:
            raise AssertionError("line closed before %r" % mark)
        got += data
        if mark in got[-(len(data) + len(mark)):]:
            return bytes(got)


def drain(fd, quiet=0.3):
    while select.select([fd], [], [], quiet)[0]:
        if not os.read(fd, 65536):
            return


def cpu_ms(pid):
    """The process's time on a processor so far (nanoseconds from /proc/PID/schedstat)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e6


def to_main_menu(caller):
    caller.wait_for("Press a key to continue", timeout=30)
    caller.pump(0.3)
    os.write(caller.master, b"x")
    read_until(caller.master, b"Please Choose P, H, I, or Q")
    drain(caller.master)


def one_listing(caller, pid=None):
    """From the main menu: the help file, N at the first more prompt, to its end.

    Seconds from the N to the last byte of the listing, the bytes, the door's CPU ms.
    """
    os.write(caller.master, b"i")
    read_until(caller.master, b"]onstop")
    drain(caller.master)
    before = cpu_ms(pid) if pid else 0.0
    start = time.time()
    os.write(caller.master, b"n")
    listing = read_until(caller.master, END_MARK)
    seconds = time.time() - start
    used = cpu_ms(pid) - before if pid else 0.0
    drain(caller.master)
    os.write(caller.master, b"x")
    read_until(caller.master, b"Please Choose P, H, I, or Q")
    drain(caller.master)
    return start, seconds, listing, used


def cat_through_pty(path):
    """Seconds `cat` takes to bring the file through a fresh pseudo-terminal, read as
    the door's listing is read."""
    master, slave = os.openpty()
    tty.setraw(slave)
    start = time.time()
    proc = subprocess.Popen(["cat", path], stdout=slave)
    read_until(master, END_MARK)
    seconds = time.time() - start
    proc.wait()
    os.close(slave)
    os.close(master)
    return seconds


def traced(command, trace):
    """`command` under strace, its writes logged with their times to `trace`."""
    return ("strace -f --seccomp-bpf -ttt -e trace=write -e signal=none -o %s %s"
            % (trace, command))


def door_pane(root, caller, trace, name):
    """The door for `caller`'s line in a tmux pane (the sysop's screen), under strace."""
    command = traced(binary("VEKOIL") + " VEKOIL.CFG", trace)
    unique = "%s%d" % (name, os.getpid())
    return SysopPane(command, root, env={"VEKOIL_COM1": caller.path}, name=unique,
                     server=unique)


def seat_pane(root, trace=None):
    """`VEKOIL --watch 1` in a tmux pane of its own, under strace when `trace` names a
    file; attached once the node's main menu shows."""
    command = binary("VEKOIL") + " --watch 1"
    if trace:
        command = traced(command, trace)
    unique = "vekseat%d" % os.getpid()
    pane = SysopPane(command, root, name=unique, server=unique)
    pane.wait_for("Please Choose P, H, I, or Q")
    return pane


def write_times(trace):
    """When each write to standard output in an strace log happened."""
    with open(trace) as f:
        return [float(m.group(1)) for m in
                (re.match(r"\d+\s+(\d+\.\d+) write\(1,", line) for line in f) if m]


def listing_runs(root, seat):
    """RUNS listings of (a) by a fresh door, with a seat attached or without."""
    caller = Caller()
    proc = start_door(root, caller)
    pane = None
    try:
        to_main_menu(caller)
        if seat:
            pane = seat_pane(root)
        return [one_listing(caller, proc.pid) for _ in range(RUNS)]
    finally:
        if pane:
            pane.close()
        proc.kill()
        proc.wait()


def bench_listing():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help_file(root)
        runs = listing_runs(root, seat=False)
        seated = listing_runs(root, seat=True) if shutil.which("tmux") else None
        listing = runs[0][2]
        captured = os.path.join(root, "listing.bin")
        with open(captured, "wb") as f:
            f.write(listing)
        cat = [cat_through_pty(captured) for _ in range(RUNS)]
    door_s = statistics.median(r[1] for r in runs)
    door_cpu = statistics.median(r[3] for r in runs)
    cat_s = statistics.median(cat)
    out = {"bytes": len(listing), "door_s": door_s, "door_cpu_ms": door_cpu, "cat_s": cat_s,
           "ratio": door_s / cat_s}
    if seated:
        out["seat_s"] = statistics.median(r[1] for r in seated)
        out["seat_cpu_ms"] = statistics.median(r[3] for r in seated)
        out["seat_ratio"] = out["seat_s"] / cat_s
    return out


def slow_listing(caller, bytes_per_second):
    """As one_listing, the caller taking at most `bytes_per_second` (a slow line)."""
    os.write(caller.master, b"i")
    read_until(caller.master, b"]onstop")
    drain(caller.master)
    start = time.time()
    os.write(caller.master, b"n")
    got = bytearray()
    while END_MARK not in got[-200:]:
        select.select([caller.master], [], [], 5)
        got += os.read(caller.master, 4096)
        time.sleep(4096.0 / bytes_per_second)
    seconds = time.time() - start
    drain(caller.master)
    os.write(caller.master, b"x")
    read_until(caller.master, b"Please Choose P, H, I, or Q")
    drain(caller.master)
    return start, seconds


def paced_listing(caller, bytes_per_second, seconds):
    """From the main menu: the help file non-stop to a caller who reads a steady
    `bytes_per_second` (a little every 50 ms) for `seconds`. When it started."""
    os.write(caller.master, b"i")
    read_until(caller.master, b"]onstop")
    drain(caller.master)
    start = time.time()
    os.write(caller.master, b"n")
    step = 0.05
    piece = max(1, int(bytes_per_second * step))
    while time.time() - start < seconds:
        began = time.time()
        if select.select([caller.master], [], [], 0)[0]:
            os.read(caller.master, piece)
        time.sleep(max(0.0, step - (time.time() - began)))
    return start


def bench_seat_frames(slow_seconds=20, slow_rate=960):
    """Frames a seat gets from a headless door: during the listing of (a), and during
    `slow_seconds` of it to a caller reading `slow_rate` bytes a second. Then the door's
    own screen in a tmux pane during as long a slow listing."""
    if shutil.which("tmux") is None or shutil.which("strace") is None:
        return None
    out = {}
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help_file(root)
        trace = os.path.join(root, "seat.trace")
        caller = Caller()
        proc = start_door(root, caller)
        pane = None
        try:
            to_main_menu(caller)
            pane = seat_pane(root, trace)
            fast = one_listing(caller)[:2]
            quick = slow_listing(caller, 200000)
            slow_start = paced_listing(caller, slow_rate, slow_seconds)
            time.sleep(0.3)
        finally:
            if pane:
                pane.close()
            proc.kill()
            proc.wait()
        writes = write_times(trace)
    count = lambda start, seconds: sum(1 for t in writes if start <= t <= start + seconds)
    out.update(fast_frames=count(*fast), fast_s=fast[1], quick_frames=count(*quick),
               quick_s=quick[1],
               slow_frames=count(slow_start, slow_seconds), slow_s=slow_seconds)
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help_file(root)
        caller = Caller()
        trace = os.path.join(root, "door.trace")
        pane = door_pane(root, caller, trace, "veklocal")
        try:
            to_main_menu(caller)
            slow_start = paced_listing(caller, slow_rate, slow_seconds)
        finally:
            pane.close()
        writes = write_times(trace)
    out["local_slow_frames"] = sum(1 for t in writes if slow_start <= t <= slow_start + slow_seconds)
    return out


def bench_frames():
    """Writes to the door's stdout (each is one frame) during listings in a tmux pane:
    the listing of (a), and the same to a caller on a slow line (200 KB/s)."""
    if shutil.which("tmux") is None or shutil.which("strace") is None:
        return None
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        write_help_file(root)
        caller = Caller()
        trace = os.path.join(root, "writes.trace")
        pane = door_pane(root, caller, trace, "vekspeed")
        try:
            to_main_menu(caller)
            fast = one_listing(caller)[:2]
            slow = slow_listing(caller, 200000)
            time.sleep(0.5)
        finally:
            pane.close()
        writes = write_times(trace)
    count = lambda start, seconds: sum(1 for t in writes if start <= t <= start + seconds)
    return {"frames": count(*fast), "listing_s": fast[1],
            "slow_frames": count(*slow), "slow_s": slow[1]}


TITLE = b"Press a key to continue"
CURSOR_PROBE = b"\x1b[6n"


def raw_connect(command, cwd):
    """One connect: `command` started with a fresh pseudo-terminal as its line, read raw;
    the probe answered the moment it arrives. Milliseconds from the start to the title,
    and from the answer to the title."""
    master, slave = os.openpty()
    tty.setraw(slave)
    env = dict(os.environ, VEKOIL_COM1=os.ttyname(slave))
    got = bytearray()
    answered = None
    start = time.perf_counter()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = start + 30
        while TITLE not in got:
            left = deadline - time.perf_counter()
            assert left > 0, "no title: %r" % bytes(got[-200:])
            if not select.select([master], [], [], left)[0]:
                continue
            got += os.read(master, 65536)
            if answered is None and CURSOR_PROBE in got:
                os.write(master, b"\x1b[1;1R")
                answered = time.perf_counter()
        title = time.perf_counter()
    finally:
        proc.kill()
        proc.wait()
        os.close(slave)
        os.close(master)
    assert answered is not None, "no cursor probe before the title"
    return (title - start) * 1000, (title - answered) * 1000


def bench_connect_to_title():
    """Connects to the door and to the C reference, RUNS each, taking turns."""
    door, reference = [], []
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        for _ in range(RUNS):
            door.append(raw_connect([binary("VEKOIL"), "VEKOIL.CFG"], root))
            reference.append(raw_connect([binary(os.path.join("bench", "title_reference"))],
                                         root))
    median = lambda runs, i: statistics.median(r[i] for r in runs)
    return {"door_ms": median(door, 0), "door_answer_ms": median(door, 1),
            "ref_ms": median(reference, 0), "ref_answer_ms": median(reference, 1)}


def run_tool(name):
    out = subprocess.run([binary(os.path.join("bench", name))], capture_output=True, text=True,
                         check=True).stdout
    return [dict(kv.split("=") for kv in line.split()[1:]) for line in out.splitlines()]


def main():
    a = bench_listing()
    print("(a) listing of %d lines, %d bytes to the caller: door %.3f s (%.0f ms CPU), "
          "cat through a pty %.3f s, ratio %.2f x cat (median of %d)"
          % (HELP_LINES, a["bytes"], a["door_s"], a["door_cpu_ms"], a["cat_s"], a["ratio"], RUNS))
    if "seat_s" in a:
        print("(a) the same with a sysop's seat attached: door %.3f s (%.0f ms CPU), ratio %.2f x "
              "cat; without a seat %.2f x cat" % (a["seat_s"], a["seat_cpu_ms"], a["seat_ratio"],
                                                 a["ratio"]))
    b = run_tool("ansi_vterm_bench")[0]
    print("(b) local ANSI interpreter %s MB/s, libvterm %s MB/s, ratio %s x libvterm "
          "(10 MB, median of %d)" % (b["local_mbs"], b["libvterm_mbs"], b["ratio"], RUNS))
    for c in run_tool("logon_lookup_bench"):
        if "last_cpu_ms" in c:
            print("(c) logon lookup, %7s records: caller last %s CPU ms, absent %s CPU ms"
                  % (c["records"], c["last_cpu_ms"], c["absent_cpu_ms"]))
        else:
            print("(c) monthly reset, %7s records: %s CPU ms (%s ms wall); the file read and "
                  "rewritten unchanged %s CPU ms; ratio %s x"
                  % (c["records"], c["cpu_ms"], c["wall_ms"], c["rewrite_cpu_ms"], c["ratio"]))
    d = bench_frames()
    if d is None:
        print("(d) skipped: tmux or strace missing")
    else:
        print("(d) sysop screen frames in a tmux pane (the door under strace): %d during the "
              "listing of (a) (%.3f s); %d during it to a caller taking 200 KB/s (%.2f s)"
              % (d["frames"], d["listing_s"], d["slow_frames"], d["slow_s"]))
    e = bench_connect_to_title()
    print("(e) connect to title, read raw: door %.1f ms (%.1f ms after the terminal's answer), "
          "a minimal C program on the same kind of pty %.1f ms (%.1f ms after the answer); "
          "ratio %.1f x (median of %d)"
          % (e["door_ms"], e["door_answer_ms"], e["ref_ms"], e["ref_answer_ms"],
             e["door_ms"] / e["ref_ms"], RUNS))
    f = bench_seat_frames()
    if f is None:
        print("(f) skipped: tmux or strace missing")
    else:
        print("(f) sysop seat frames: %d during the listing of (a) (%.3f s); %d during it to a "
              "caller taking 200 KB/s (%.2f s, %.1f a second); %d in %d s of it to a caller "
              "reading 960 bytes a second (%.1f a second); the door's own screen %d in those "
              "%d s (%.1f a second)"
              % (f["fast_frames"], f["fast_s"], f["quick_frames"], f["quick_s"],
                 f["quick_frames"] / f["quick_s"], f["slow_frames"], f["slow_s"],
                 f["slow_frames"] / f["slow_s"], f["local_slow_frames"], f["slow_s"],
                 f["local_slow_frames"] / f["slow_s"]))


if __name__ == "__main__":
    main()
