"""A caller's session with the door: the door directory, starting the door on a
caller's pseudo-terminal, answering its prompts, and its files read back."""

import concurrent.futures
import dataclasses
import os
import subprocess
import traceback

from vekterm import Caller, binary, faketime_env, write_crlf


def make_bbs(root, games_per_day="5", node=1, user="Jane Caller"):
    """A door directory with a node's configuration, its DOOR.SYS drop file and bulletins.

    Node 1 gets VEKOIL.CFG and drop/; every other node n gets its own VEKOIL<n>.CFG and
    drop<n>/, as a sysop sets up one configuration per node in the shared door directory.
    The DOOR.SYS of node n names port COM<n> and node number n.
    """
    suffix = "" if node == 1 else str(node)
    drop = os.path.join(root, "drop" + suffix)
    os.makedirs(drop)
    os.makedirs(os.path.join(root, "bull"), exist_ok=True)
    write_crlf(os.path.join(root, config_name(node)), [
        "GAP", drop, "Test BBS", "Sysop", "0",
        os.path.join(root, "bull", "OIL.ASC"), os.path.join(root, "bull", "OIL.ANS"),
        os.path.join(root, "COMMENTS.TXT"), games_per_day, "3", "5", "A",
        "Donated by the tests", "Slick", "N"])
    write_door_sys(drop, node, user)
    return root


def write_door_sys(drop, node=1, user="Jane Caller"):
    """The DOOR.SYS a BBS writes for a caller on node `node` (port COM<node>) into `drop`."""
    door_sys = ["COM%d:" % node, "14400", "8", str(node), "14400", "Y", "Y", "Y", "Y", user,
                "Town", "555", "555", "secret", "20", "1", "01/01/26", "3600", "60", "GR"]
    write_crlf(os.path.join(drop, "door.sys"), door_sys)


def config_name(node):
    return "VEKOIL.CFG" if node == 1 else "VEKOIL%d.CFG" % node


def start_door(root, caller, faketime=None, node=1):
    """Starts the door of `node` in `root` with the caller's pty as that node's port.

    `faketime`, when given, is the moment the door's clock starts at, e.g. "@2027-01-01 10:00:00".
    """
    env = faketime_env(faketime) if faketime else dict(os.environ)
    env["VEKOIL_COM%d" % node] = caller.path
    cmd = [binary("VEKOIL"), config_name(node)]
    return subprocess.Popen(cmd, cwd=root, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def start_game(root, faketime=None, node=1):
    """Starts the door for a caller and plays from the title to the first choice line."""
    caller = Caller()
    proc = start_door(root, caller, faketime=faketime, node=node)
    try:
        answer(caller, "Press a key to continue", "x")
        answer(caller, "Please Choose P, H, I, or Q", "p")
        caller.wait_for("Your Choice >>")
    except BaseException:
        proc.kill()
        proc.wait()
        raise
    return caller, proc


def answer(caller, prompt, keys):
    """Waits for the prompt, then for the line to go quiet, and types.

    Several screens throw away keys typed before they start waiting; once the door has
    been silent for a moment after its prompt it is waiting for the answer.
    """
    caller.wait_for(prompt)
    caller.pump(0.25)
    caller.type(keys)


def visit_and_leave(root, faketime=None, at_menu=None):
    """One caller session from the title that quits at the main menu, after `at_menu(caller)`
    when given; the door must end with code 0. Returns the caller, its line closed."""
    caller = Caller()
    proc = start_door(root, caller, faketime=faketime)
    try:
        answer(caller, "Press a key to continue", "x")
        if at_menu:
            at_menu(caller)
        answer(caller, "Please Choose P, H, I, or Q", "q")
        answer(caller, "Quit Now?", "y")
        answer(caller, "Would You Like To View The Scores?", "n")
        answer(caller, "Would You Like To Leave The Sysop Feedback?", "n")
        caller.wait_for("Thanks for Playing Vek Oil, Jane")
        assert finish(proc) == 0
        caller.pump()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        caller.hang_up()
    return caller


def run_together(jobs):
    """Runs every job of `jobs` (name -> function) at the same time, each in a thread of its
    own, and fails with the name and the reason of every job that failed."""
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(jobs)) as pool:
        futures = {pool.submit(job): name for name, job in jobs.items()}
        for future in concurrent.futures.as_completed(futures):
            try:
                future.result()
            except BaseException as e:
                failures.append("%s: %s\n%s" % (futures[future], type(e).__name__,
                                                 traceback.format_exc(limit=-2)))
    assert not failures, "\n\n".join(sorted(failures))


def finish(proc, timeout=30):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise


ESC = "\x1b"


def cp(code):
    """The code page 437 character `code` as Python reads it from the decoded files."""
    return bytes([code]).decode("cp437")


SQUARE, THIN, DOUBLE, UPPER_HALF = cp(254), cp(196), cp(205), cp(223)


def centre(text, width):
    if len(text) >= width:
        cut = (len(text) - width) // 2
        return text[cut:cut + width]
    before = (width - len(text)) // 2
    return " " * before + text + " " * (width - len(text) - before)


def proper(text):
    out, start = [], True
    for ch in text.lower():
        out.append(ch.upper() if start else ch)
        start = ch == " "
    return "".join(out)


def ordinal(day):
    if day in (11, 12, 13):
        return "th"
    return {1: "st", 2: "nd", 3: "rd"}.get(day % 10, "th")


def table_line(i, entry, ansi):
    """The bulletin line of table entry i."""
    name, date, days, games, total = (entry.name, entry.last_date, entry.days_played,
                                      entry.games_played, entry.total_money)
    if name == "ZZZ" or games == 0:
        return " " * 70
    day = int(date[3:5])
    fields = ["%2d" % i, proper(name[:25].ljust(25)), "%2d" % days, "%3d" % games,
              (str(day) + ordinal(day)).ljust(4), ("{:,}".format(total)).rjust(10)]
    if not ansi:
        return "    %s.    %s    %s     %s       %s       %s" % tuple(fields)
    return ("    " + ESC + "[1;33m%s.    " + ESC + "[1;37m%s" + ESC + "[1;33m    %s     " + ESC +
            "[1;33m%s       " + ESC + "[1;32m%s       " + ESC + "[1;32m%s") % tuple(fields)


def expected_bulletin(scores, ansi):
    """Lines 1 to 21 of a bulletin for the decoded high scores (line 22, the credit, is free)."""
    at_name, at_score = scores.all_time_name, scores.all_time_score
    lm_name, lm_score = scores.last_month_name, scores.last_month_score
    if not ansi:
        head = [
            "\x0c",
            centre(SQUARE + " Vek Oil High Scores " + SQUARE, 79),
            THIN * 78,
            centre("All Time Hi Scorer: %s with %s" % (at_name, "{:,}".format(at_score)), 79),
            " " * 5 + THIN * 70,
            centre("Last Months Hi Scorer: %s with %s" % (lm_name, "{:,}".format(lm_score)), 79),
            DOUBLE * 79,
            "           Player                      Days   Games",
            "   Number  Name                       Played  Played  Last Date    Total Score",
            DOUBLE * 79,
        ]
        foot = UPPER_HALF * 79
    else:
        def best(label, name, score):
            return centre(ESC + "[1;32m" + label + ESC + "[1;37m" + name + " " + ESC +
                          "[1;32mwith " + ESC + "[1;37m" + "{:,}".format(score), 107)
        head = [
            "\x0c",
            centre(ESC + "[1;37m" + SQUARE + " " + ESC + "[1;33mVek Oil High Scores " + ESC +
                   "[1;37m" + SQUARE, 100),
            ESC + "[0;31m" + THIN * 79,
            best("All Time Hi Scorer: ", at_name, at_score),
            " " * 5 + ESC + "[1;37m" + THIN * 70,
            best("Last Months Hi Scorer: ", lm_name, lm_score),
            ESC + "[0;31m" + DOUBLE * 79,
            ESC + "[1;36m" + "           Player                      Days   Games",
            ESC + "[1;36m" +
            "   Number  Name                       Played  Played   Last Day    Total Score",
            ESC + "[0;31m" + DOUBLE * 79,
        ]
        foot = ESC + "[0;31m" + UPPER_HALF * 79
    rows = [table_line(i + 1, e, ansi) for i, e in enumerate(scores.table)]
    return head + rows + [foot]


def check_bulletins(root, scores, plain_entries=None):
    """Both bulletins: the lines the table gives, a credit line, CR LF after every line.

    The plain bulletin is written before the ANSI one and may list `plain_entries` instead.
    """
    plain = dataclasses.replace(scores, table=plain_entries or scores.table)
    for name, ansi, scores in (("OIL.ASC", False, plain), ("OIL.ANS", True, scores)):
        with open(os.path.join(root, "bull", name), "rb") as f:
            data = f.read()
        assert data.endswith(b"\r\n")
        lines = data[:-2].split(b"\r\n")
        assert all(b"\r" not in l and b"\n" not in l for l in lines), name
        text = [l.decode("cp437") for l in lines]
        assert len(text) == 22, name
        assert text[:21] == expected_bulletin(scores, ansi), name
        assert text[21].strip() != "", name
    return True


def log_lines(root, node):
    with open(os.path.join(root, "VEKOIL.%d" % node), "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n")
    lines = data[:-2].split(b"\r\n")
    assert all(b"\n" not in l for l in lines)
    return [l.decode("cp437") for l in lines]
