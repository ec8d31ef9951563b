#!/usr/bin/python3
"""CPU seconds the door uses while it waits 10 s for a caller's key.

Starts VEKOIL on a pseudo-terminal as a remote caller, lets it reach the
title screen's key wait, and reads the process's user and system time from
/proc before and after ten seconds of silence.
"""

import os
import tempfile
import time

import e2e_helpers  # noqa: F401  (tests/e2e on the path)
from door_session import make_bbs, start_door
from vekterm import Caller


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    with tempfile.TemporaryDirectory() as root:
        make_bbs(root)
        caller = Caller()
        proc = start_door(root, caller)
        caller.wait_for("Press a key to continue")
        before = cpu_seconds(proc.pid)
        end = time.time() + 10
        while time.time() < end:
            caller.pump(0.5)
        used = cpu_seconds(proc.pid) - before
        proc.kill()
        proc.wait()
        print("CPU seconds used while waiting 10 s for a key: %.3f" % used)


if __name__ == "__main__":
    main()
