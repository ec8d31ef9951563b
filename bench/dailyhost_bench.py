#!/usr/bin/python3
"""Time and peak memory of DAILYHOST for a full league.

A host tree with 50 BBSs in MASTIBBS.DAT and the daily score files of its 49
nodes, ten players each, in INFILES. DAILYHOST runs headless, twice over:
with no downlinks in ROUTE.CFG (the compilation alone: 490 players into the
500-place list, the 500 x 500 exchange sort, VOIBBS.DAT written twice), and
with all 49 (the whole night: one archive and one message per downlink).
RESET in the same tree is the reference: the utility's start-up and one
VOIBBS.DAT written. Beside them, what the archives alone cost: a shell loop
of 49 `zip` runs packing the same VOIBBS.DAT, one archive per downlink; the
whole night should take at most 1.5 times that loop. Each is run several
times; the median wall time and the largest peak resident set are reported,
with the ratio to the reference. The peak is the program's own, as GNU time
(/usr/bin/time) reports it from the rusage of the child it waited for: a
child forked from this Python process would carry the parent's resident set
into its peak.

    bench/dailyhost_bench.py [BUILD_DIR] [RUNS]
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

import e2e_helpers  # noqa: F401  (tests/e2e on the path)
import league_fixture as lf
from records_fixture import pstr
from vekterm import write_crlf

HERE = os.path.dirname(os.path.abspath(__file__))

NODES = 49


def daily_file(number, rng):
    """OIL-<n>.DAT of one node: ten players, no high scorers."""
    entries = [lf.Entry(number, "PLAYER %d OF BBS %d" % (k + 1, number), "07/%02d/26" % (k + 1),
                        k + 1, 3 * (k + 1), rng.randrange(-5000, 2_000_000)) for k in range(10)]
    data = pstr("07/12/26", 8) + lf.scorer("", 0) + lf.scorer("", 0)
    data += b"".join(e.encode() for e in entries)
    assert len(data) == 569
    return data


def lay_out_host(root):
    """The host 1:100/1's working and mailer directories under `root`, and its VOIBBS.CFG."""
    for d in ("INFILES", "OUTFILES", "OUTZIP", "INZIP", "netmail", "inbound"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    write_crlf(os.path.join(root, "VOIBBS.CFG"), [
        "1:100/1", "1:100/1", "Vek Oil", os.path.join(root, "netmail"),
        os.path.join(root, "inbound"), "INFILES", "OUTFILES", "OUTZIP", "INZIP", "BBS 1", "C"])


def make_host(root, downlinks):
    lay_out_host(root)
    bbss = [("BBS %d" % i, "Sysop %d" % i, "City", "555-%04d" % i) for i in range(1, NODES + 2)]
    lf.write(os.path.join(root, "MASTIBBS.DAT"), lf.bbs_list(bbss))
    rng = random.Random(1995)
    for number in range(2, NODES + 2):
        lf.write(os.path.join(root, "INFILES", "OIL-%d.DAT" % number), daily_file(number, rng))
    routes = ["; the downlinks"]
    if downlinks:
        routes += ["1:100/%d;NODE%d;C" % (n, n) for n in range(2, NODES + 2)]
    write_crlf(os.path.join(root, "ROUTE.CFG"), routes)


def run(build, root, command):
    """One headless run: wall seconds and peak resident kilobytes."""
    return run_program(build, root, os.path.join(build, "VOIBBS"), ["VOIBBS", command])


TIME = "/usr/bin/time"  # GNU time (package time, scripts/install-deps)


def run_program(build, root, program, argv):
    """`program` run with `argv` in `root` under GNU time: wall seconds and the peak
    resident kilobytes of the program (with the children it waited for)."""
    env = dict(os.environ, PATH=build + ":" + os.environ.get("PATH", ""))
    with tempfile.NamedTemporaryFile(mode="r", prefix="vbtime") as peak:
        command = [TIME, "-f", "%M", "-o", peak.name, program] + argv[1:]
        start = time.perf_counter()
        code = subprocess.call(command, cwd=root, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        assert code == 0, (argv, code)
        return wall, int(peak.read().split()[-1])


ZIP_LOOP = ('for n in $(seq 2 %d); do zip -q -j -nw OUTZIP/NODE$n.VO OUTFILES/VOIBBS.DAT || exit 1; '
            'done' % (NODES + 1))


def measure_zip_loop(build, runs):
    """49 zip runs of one VOIBBS.DAT from a shell loop."""
    walls, peaks = [], []
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="vb") as root:
            for d in ("OUTFILES", "OUTZIP"):
                os.makedirs(os.path.join(root, d))
            lf.write(os.path.join(root, "OUTFILES", "VOIBBS.DAT"),
                     lf.score_file(lf.slots({1: lf.Entry(2, "PLAYER", "07/12/26", 1, 2, 3000)})))
            wall, peak = run_program(build, root, "/bin/sh", ["sh", "-c", ZIP_LOOP])
            assert len(os.listdir(os.path.join(root, "OUTZIP"))) == NODES
            walls.append(wall)
            peaks.append(peak)
    return statistics.median(walls), max(peaks)


def measure(build, downlinks, command, runs):
    walls, peaks = [], []
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="vb") as root:
            make_host(root, downlinks)
            wall, peak = run(build, root, command)
            if command == "DAILYHOST":
                scores = lf.read_score_file(os.path.join(root, "VOIBBS.DAT"))
                assert scores.sum_holds()
                assert sum(1 for e in scores.entries if e.name) == 100
                sent = [m for m in os.listdir(os.path.join(root, "netmail"))]
                assert len(sent) == (NODES if downlinks else 0), sent
            walls.append(wall)
            peaks.append(peak)
    return statistics.median(walls), max(peaks)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    reference = measure(build, False, "RESET", runs)
    zip_loop = measure_zip_loop(build, runs)
    night = measure(build, True, "DAILYHOST", runs)
    rows = [("RESET (reference)", reference),
            ("DAILYHOST, no downlinks", measure(build, False, "DAILYHOST", runs)),
            ("DAILYHOST, 49 downlinks", night),
            ("49 zip runs (shell loop)", zip_loop)]
    print("%d nodes' score files of ten entries, median of %d runs" % (NODES, runs))
    print("%-26s %10s %8s %12s %8s" % ("run", "wall ms", "ratio", "peak RSS KB", "ratio"))
    for name, (wall, peak) in rows:
        print("%-26s %10.1f %8.2f %12d %8.2f" % (name, wall * 1000, wall / reference[0], peak,
                                                  peak / reference[1]))
    print("DAILYHOST with 49 downlinks takes %.2f times the 49-zip loop (target: at most 1.5)"
          % (night[0] / zip_loop[0]))


if __name__ == "__main__":
    main()
