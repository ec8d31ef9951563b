"""kill -9 at a random moment of DAILY, INCOMING and DAILYHOST, then one run
more: the files must be those of one run that was never killed (no daily
file lost, no received VOIBBS.DAT left behind, no month closed twice, no
leftover of the killed run). The moments come from a seeded generator:
VEK_KILL_SEED repeats a run; the seed is printed. The runs go in parallel
workers, each in a tree of its own."""

import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import zipfile
from concurrent.futures import ThreadPoolExecutor

import pytest

import league_fixture as lf
from league_fixture import Entry
from records_fixture import HighScores, write_high_scores
from records_fixture import Entry as Slot
from vekterm import binary, faketime_env

BUILD = os.environ.get("VEK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
RUNS = 50
WORKERS = 8
HOST, NODE2, NODE3 = "1:100/1", "1:100/2", "1:100/3"
NAMES = {HOST: "VEK CENTRAL", NODE2: "OIL PATCH"}
LEAGUE = [("Vek Central", "Ann", "A", "1"), ("Oil Patch", "Bob", "B", "2"),
          ("Derrick Den", "Cy", "C", "3")]
NIGHT = "2026-08-02 01:30:00"  # the host's first night of a month


def make_tree(root, job):
    """A BBS for `job` in root/b (program directory), root/n (netmail) and
    root/i (inbound), with the league mail that job takes."""
    bbs, netmail, inbound = (os.path.join(root, d) for d in ("b", "n", "i"))
    for d in (netmail, inbound) + tuple(os.path.join(bbs, d) for d in lf.LEAGUE_DIRS):
        os.makedirs(d)
    own = NODE2 if job in ("DAILY", "INCOMING") else HOST
    cfg = [own, HOST, "Vek Oil", "../n", "../i", "INFILES", "OUTFILES", "OUTZIP", "INZIP", NAMES[own], "C"]
    with open(os.path.join(bbs, "VOIBBS.CFG"), "wb") as f:
        f.write("\r\n".join(cfg).encode() + b"\r\n")
    lf.write(os.path.join(bbs, "MASTIBBS.DAT"), lf.bbs_list(LEAGUE))
    write_high_scores(bbs, HighScores("08/01/26", table=[Slot("ANN", "08/01/26", 1, 2, 9000)]))

    def mail(number, orig, archive, files):
        lf.write(os.path.join(netmail, "%d.msg" % number),
                 lf.league_message(own, orig, "C:\\VO\\OUTZIP\\" + archive))
        with zipfile.ZipFile(os.path.join(inbound, archive), "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in files.items():
                z.writestr(name, data)

    if job == "INCOMING":
        lf.write(os.path.join(bbs, "VOIBBS.DAT"), lf.score_file(lf.slots({}), date="08/01/26"))
        mail(2, HOST, "NODE2.VO", {"VOIBBS.DAT": lf.score_file(
            lf.slots({1: Entry(3, "NEW STAR", "08/01/26", 1, 1, 800)}), date="08/02/26")})
    elif job == "DAILYHOST":
        # July's league; the month closes tonight, and two nodes' August files arrive.
        lf.write(os.path.join(bbs, "VOIBBS.DAT"), lf.score_file(
            lf.slots({1: Entry(2, "JULY BEST", "07/30/26", 9, 9, 70000)}), date="07/31/26"))
        lf.write(os.path.join(bbs, "INFILES", "OIL-2.DAT"), lf.daily_file([Entry(2, "OLD", "", 1, 1, 1)]))
        lf.write(os.path.join(bbs, "ROUTE.CFG"), b"1:100/2;NODE2;C\r\n1:100/3;NODE3;H\r\n")
        mail(2, NODE2, "1000102.VO", {"OIL-2.DAT": lf.daily_file([Entry(2, "NED", "08/01/26", 1, 1, 3000)])})
        mail(3, NODE3, "1000103.VO", {"OIL-3.DAT": lf.daily_file([Entry(3, "CY", "08/01/26", 1, 1, 2000)])})
    return bbs


def voibbs(bbs, job):
    env = faketime_env(NIGHT, dict(os.environ, TZ="UTC", PATH=BUILD + ":" + os.environ["PATH"]),
                       frozen=True)
    return subprocess.Popen([binary("VOIBBS"), job], cwd=bbs, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def contents(root):
    """Every file of the tree but the log: archives as the files they hold,
    the rest as their bytes; folders too, empty ones included."""
    found = {}
    for top, dirs, names in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(top, d), root) + "/"] = None
        for name in names:
            path = os.path.join(top, name)
            if name == "VOIBBS.LOG":
                continue
            key = os.path.relpath(path, root)
            if name.upper().endswith(".VO"):
                with zipfile.ZipFile(path) as z:
                    found[key] = {n: z.read(n) for n in z.namelist()}
            else:
                with open(path, "rb") as f:
                    # A message's subject names the archive by its whole path.
                    found[key] = f.read().replace(root.encode(), b"ROOT")
    return found


def killed_then_run_again(job, delay):
    root = tempfile.mkdtemp(prefix="vk")
    try:
        bbs = make_tree(root, job)
        proc = voibbs(bbs, job)
        time.sleep(delay)
        try:
            os.killpg(proc.pid, signal.SIGKILL)  # the job and the packers it runs
        except ProcessLookupError:
            pass
        was_killed = proc.wait() == -signal.SIGKILL
        # The packers it ran are gone too before the next run starts, as a
        # scheduler's next night would find them.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                os.killpg(proc.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.01)
        again = voibbs(bbs, job)
        assert again.wait(timeout=60) == 0, (job, delay)
        return contents(root), was_killed
    finally:
        shutil.rmtree(root, ignore_errors=True)


def uninterrupted(job):
    root = tempfile.mkdtemp(prefix="vk")
    try:
        bbs = make_tree(root, job)
        start = time.monotonic()
        assert voibbs(bbs, job).wait(timeout=60) == 0
        return contents(root), time.monotonic() - start
    finally:
        shutil.rmtree(root, ignore_errors=True)


@pytest.mark.skipif(shutil.which("unzip") is None, reason="Info-ZIP is not installed")
def test_a_kill_at_any_moment_then_one_run_leaves_what_one_run_leaves(capsys):
    seed = int(os.environ.get("VEK_KILL_SEED", random.SystemRandom().randrange(1 << 32)))
    with capsys.disabled():
        print("\nkill test seed: VEK_KILL_SEED=%d" % seed)
    rng = random.Random(seed)
    jobs = ("DAILY", "INCOMING", "DAILYHOST")
    expected, took = {}, {}
    for job in jobs:
        # The quickest of three runs bounds the moments: on a busy machine the
        # killed runs take longer, never less.
        references = [uninterrupted(job) for _ in range(3)]
        expected[job] = references[0][0]
        assert all(files == expected[job] for files, _ in references), job
        took[job] = min(t for _, t in references)
    # Most kills must land while the job runs (the rest after it ended): where
    # a loaded machine made the reference slow and too few landed, another
    # round draws its moments from a span half as long. Every run of every
    # round must leave what one run leaves.
    landed = dict.fromkeys(jobs, 0)
    for _ in range(4):
        runs = [(job, rng.uniform(0, took[job])) for job in jobs
                if landed[job] < RUNS // 5 for _ in range(RUNS)]
        if not runs:
            break
        with ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda run: killed_then_run_again(*run), runs))
        failures = ["%s killed after %.3f s: differs in %s" % (job, delay, sorted(
            k for k in set(got) | set(expected[job]) if got.get(k, "-") != expected[job].get(k, "-")))
            for (job, delay), (got, _) in zip(runs, results) if got != expected[job]]
        assert not failures, "seed %d:\n" % seed + "\n".join(failures)
        for (job, _), (_, killed) in zip(runs, results):
            landed[job] += killed
        for job in jobs:
            took[job] /= 2
    for job in jobs:
        assert landed[job] >= RUNS // 5, (seed, job, landed[job])
