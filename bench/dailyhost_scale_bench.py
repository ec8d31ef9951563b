#!/usr/bin/python3
"""DAILYHOST against the number of its downlinks.

A host tree with 10 BBSs in MASTIBBS.DAT and their daily score files in
INFILES, and ROUTE.CFG listing 10, 100 or 500 downlinks. DAILYHOST runs
headless: it packs OUTFILES once, copies the archive for every further
downlink and writes one message each. Beside each, what the archives alone
cost at that count: a shell loop of as many `zip` runs packing the same
VOIBBS.DAT. The ratio of the two must not grow with the count: the night's
own work per downlink (one look at the netmail directory per run, the next
message's number kept, not listed) stays flat as the zip runs do. Each is
run several times; the median wall time is reported.

    bench/dailyhost_scale_bench.py [BUILD_DIR] [RUNS]
"""

import os
import random
import statistics
import sys
import tempfile
import time

import e2e_helpers  # noqa: F401  (tests/e2e on the path)
import league_fixture as lf
from dailyhost_bench import lay_out_host
from vekterm import write_crlf

HERE = os.path.dirname(os.path.abspath(__file__))

BBSS = 10
COUNTS = (10, 100, 500)


def make_host(root, downlinks):
    lay_out_host(root)
    lf.write(os.path.join(root, "MASTIBBS.DAT"),
             lf.bbs_list([("BBS %d" % i, "Sysop", "City", "555") for i in range(1, BBSS + 1)]))
    rng = random.Random(30)
    for number in range(2, BBSS + 1):
        entries = [lf.Entry(number, "P%d OF %d" % (k, number), "07/12/26", 1, 2,
                            rng.randrange(1, 900000)) for k in range(10)]
        lf.write(os.path.join(root, "INFILES", "OIL-%d.DAT" % number), lf.daily_file(entries))
    # Node numbers 2 to 501 of net 100 and on into net 101: real addresses.
    write_crlf(os.path.join(root, "ROUTE.CFG"),
               ["1:%d/%d;N%d;C" % (100 + n // 1000, n % 1000, n) for n in range(2, downlinks + 2)])


def run_program(root, program, argv, build):
    env = dict(os.environ, PATH=build + ":" + os.environ.get("PATH", ""))
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(root)
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.execve(program, argv, env)
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    assert os.waitstatus_to_exitcode(status) == 0, (argv, status)
    return wall


def dailyhost(build, downlinks):
    with tempfile.TemporaryDirectory(prefix="vs") as root:
        make_host(root, downlinks)
        wall = run_program(root, os.path.join(build, "VOIBBS"), ["VOIBBS", "DAILYHOST"], build)
        assert len(os.listdir(os.path.join(root, "netmail"))) == downlinks
        return wall


def zip_loop(build, count):
    with tempfile.TemporaryDirectory(prefix="vs") as root:
        for d in ("OUTFILES", "OUTZIP"):
            os.makedirs(os.path.join(root, d))
        lf.write(os.path.join(root, "OUTFILES", "VOIBBS.DAT"),
                 lf.score_file(lf.slots({1: lf.Entry(2, "PLAYER", "07/12/26", 1, 2, 3000)})))
        loop = ("for n in $(seq 1 %d); do zip -q -j -nw OUTZIP/N$n.VO OUTFILES/VOIBBS.DAT "
                "|| exit 1; done" % count)
        wall = run_program(root, "/bin/sh", ["sh", "-c", loop], build)
        assert len(os.listdir(os.path.join(root, "OUTZIP"))) == count
        return wall


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("DAILYHOST of %d BBSs by downlinks, median of %d runs, beside as many zip runs" %
          (BBSS, runs))
    print("%10s %14s %14s %8s" % ("downlinks", "DAILYHOST ms", "zip loop ms", "ratio"))
    ratios = []
    for count in COUNTS:
        # Interleaved, so a busy moment of the machine falls on both.
        night, zips = [], []
        for _ in range(runs):
            night.append(dailyhost(build, count))
            zips.append(zip_loop(build, count))
        n, z = statistics.median(night), statistics.median(zips)
        ratios.append(n / z)
        print("%10d %14.1f %14.1f %8.2f" % (count, n * 1000, z * 1000, n / z))
    print("ratio at %d downlinks / ratio at %d: %.2f (target: not above 1, within noise)"
          % (COUNTS[-1], COUNTS[0], ratios[-1] / ratios[0]))


if __name__ == "__main__":
    main()
