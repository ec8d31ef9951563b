"""The programs as a sysop installs them: `cmake --install` into a prefix of its own, the
Debian package built from the same rules, the manual pages and the systemd units, --help and
--version of every program, and a telnet node served by the installed socket unit's command
under systemd-socket-activate, set up by the installed setup and reached by real telnet
clients."""

import gzip
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

import pexpect
import pytest

from field_player import FieldPlayer, leave_door
from records_fixture import read_players
from setup_pane import FIELD_COL, SetupPane, lines_of
from stdio_link import to_choice_line
from telnet_link import TELNET, doc_lines, door_pids, free_port, gone_within
from traced_calls import filter_calls, traced_calls
from vekterm import BUILD_DIR, SOURCE_DIR, Caller, SysopPane, checked_terminal

PROGRAMS = ["VEKOIL", "VOIBBS", "PKZIP", "PKUNZIP", "vekoil-setup"]
ON_PATH = ["VEKOIL", "VOIBBS", "vekoil-setup"]
PACKERS = ["PKZIP", "PKUNZIP"]  # run by the league utility only: in lib/vekoil/
SCRIPTS = ["vekoil-example-league", "vekoil-league-night"]  # the league's night
UNITS = ["vekoil.socket", "vekoil@.service"]
MAN_PAGES = ["VEKOIL.1", "VOIBBS.1", "vekoil-setup.1", "PKZIP.1"] + [s + ".1" for s in SCRIPTS]
GUIDES = ["README.md"] + sorted("docs/" + n for n in os.listdir(os.path.join(SOURCE_DIR, "docs"))
                                if n.endswith(".md"))


def program_path(prefix, program):
    return os.path.join(prefix, "lib/vekoil" if program in PACKERS else "bin", program)


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(VekOil VERSION (\S+)", f.read()).group(1)


def layout(prefix):
    """The install layout every install and the package share, under `prefix`."""
    files = (["bin/" + p for p in ON_PATH + SCRIPTS] + ["lib/vekoil/" + p for p in PACKERS] +
             ["share/vekoil/VEKOIL.HLP", "share/vekoil/SAMPLE.BAT"] +
             ["share/man/man1/%s.gz" % p for p in MAN_PAGES + ["PKUNZIP.1"]] +
             ["lib/systemd/system/" + u for u in UNITS] +
             ["lib/sysusers.d/vekoil.conf", "lib/tmpfiles.d/vekoil.conf"] +
             ["share/doc/vekoil/copyright", "share/doc/vekoil/changelog.gz"] +
             ["share/doc/vekoil/" + os.path.basename(g) for g in GUIDES])
    # The settings a sysop edits: the package's /etc, a source install's etc/.
    etc = ["etc/default/vekoil-league", "etc/logrotate.d/vekoil"]
    if prefix == "/usr":
        files += ["../" + f for f in etc]
    else:
        files += etc
    # Files another part of the build adds under share/vekoil/ and systemd/.
    extra = os.path.join(SOURCE_DIR, "share", "vekoil")
    for dirpath, _dirs, names in os.walk(extra):
        for name in names:
            files.append(os.path.relpath(os.path.join("share/vekoil", os.path.relpath(
                os.path.join(dirpath, name), extra))))
    for name in os.listdir(os.path.join(SOURCE_DIR, "systemd")):
        if name.endswith((".socket", ".service", ".timer")) and name not in UNITS:
            files.append("lib/systemd/system/" + name)
    return sorted(os.path.normpath(os.path.join(prefix, f)) for f in files)


def files_under(root):
    found = []
    for dirpath, _dirs, names in os.walk(root):
        found += [os.path.join(dirpath, n) for n in names]
    return sorted(found)


@pytest.fixture(scope="module")
def prefix():
    """The build installed by `cmake --install` into a prefix of its own, from a checkout
    as a umask of 002 leaves it (a file of share/vekoil/ writable by its group)."""
    source = os.path.join(SOURCE_DIR, "share/vekoil/example-league/MASTIBBS.DAT")
    mode = os.stat(source).st_mode
    with tempfile.TemporaryDirectory(dir="/tmp") as tmp:
        prefix = os.path.join(tmp, "prefix")
        os.chmod(source, mode | 0o020)
        try:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
        finally:
            os.chmod(source, mode)
        yield prefix


def unit_settings(prefix, unit):
    """The settings of an installed unit: name -> list of values."""
    settings = {}
    with open(os.path.join(prefix, "lib/systemd/system", unit), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith(("#", "[")):
                key, value = line.split("=", 1)
                settings.setdefault(key, []).append(value)
    return settings


def test_install_lays_out_the_programs_help_file_sample_pages_and_units(prefix):
    assert files_under(prefix) == layout(prefix)
    for program in PROGRAMS:
        assert os.access(program_path(prefix, program), os.X_OK), program
    # No installed text names another prefix than its own.
    for name in files_under(prefix):
        data = open(name, "rb").read()
        if name.endswith(".gz") and not os.path.islink(name):
            data = gzip.decompress(data)
        assert b"/usr/local" not in data, name
    # Whatever the checkout's modes, only the owner may write what is installed.
    written = [f for f in files_under(prefix) if os.lstat(f).st_mode & 0o022 and not os.path.islink(f)]
    assert written == []
    assert os.readlink(os.path.join(prefix, "share/man/man1/PKUNZIP.1.gz")) == "PKZIP.1.gz"
    with open(os.path.join(SOURCE_DIR, "data", "VEKOIL.HLP"), "rb") as a, \
            open(os.path.join(prefix, "share/vekoil/VEKOIL.HLP"), "rb") as b:
        assert a.read() == b.read()
    # The units name the programs where this install put them.
    service = unit_settings(prefix, "vekoil@.service")
    assert service["ExecStart"] == [prefix + "/bin/VEKOIL VEKOIL.CFG /L --stdio --telnet"]
    assert service["User"] == ["bbs"] and service["WorkingDirectory"] == ["/srv/vekoil"]
    socket_unit = unit_settings(prefix, "vekoil.socket")
    assert socket_unit["Accept"] == ["yes"] and socket_unit["ListenStream"] == ["2323"]


@pytest.mark.skipif(shutil.which("systemd-analyze") is None, reason="systemd is not installed")
def test_the_installed_units_verify(prefix):
    units = os.path.join(prefix, "lib/systemd/system")
    # The service's Documentation= names its manual page: found in the install's pages.
    env = dict(os.environ, MANPATH=os.path.join(prefix, "share/man"))
    for args in ([os.path.join(units, u) for u in UNITS],
                 [os.path.join(units, "vekoil@1.service")]):
        run = subprocess.run(["systemd-analyze", "verify"] + args, env=env, cwd=units,
                             capture_output=True, text=True)
        assert run.returncode == 0 and run.stderr == "", run.stderr
    # verify looks at the command: a unit naming a program that is not there fails.
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(units, "vekoil@.service"), encoding="utf-8") as f:
            text = f.read().replace(prefix + "/bin/", tmp + "/bin/")
        with open(os.path.join(tmp, "vekoil@.service"), "w", encoding="utf-8") as f:
            f.write(text)
        run = subprocess.run(["systemd-analyze", "verify", "--man=no",
                              os.path.join(tmp, "vekoil@.service")],
                             capture_output=True, text=True)
        assert run.returncode != 0 and "is not executable" in run.stderr


@pytest.mark.skipif(shutil.which("groff") is None, reason="groff is not installed")
@pytest.mark.parametrize("page", MAN_PAGES)
def test_manual_page_formats_without_a_warning(prefix, page):
    with gzip.open(os.path.join(prefix, "share/man/man1", page + ".gz")) as f:
        text = f.read()
    # The page of man/ with the project's version filled in, and nothing else changed.
    with open(os.path.join(SOURCE_DIR, "man", page), "rb") as f:
        assert f.read().replace(b"@PROJECT_VERSION@", project_version().encode()) == text
    assert text.split(b"\n")[0].endswith(b' "Vek Oil %s" "Vek Oil"' % project_version().encode())
    run = subprocess.run(["groff", "-ww", "-man", "-z"], input=text, capture_output=True)
    assert run.returncode == 0 and run.stderr == b"", run.stderr.decode()
    shown = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou"], input=text,
                           capture_output=True, check=True).stdout.decode()
    for section in ["SYNOPSIS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"]:
        assert "\n" + section + "\n" in shown, section
    for variable in ["VEKOIL_COM", "VEKOIL_UTF8", "COMSPEC"]:
        assert variable in shown, variable


def readme_command(start):
    for line in doc_lines():
        if line.strip().startswith(start):
            return shlex.split(line.split("#")[0])
    raise AssertionError("no command in the README or docs/ starts with %r" % start)


@pytest.mark.skipif(shutil.which("dpkg-deb") is None, reason="dpkg is not installed")
def test_the_debian_package_holds_the_install_layout_and_its_dependencies():
    with tempfile.TemporaryDirectory() as out:
        # The README's command, with the package written elsewhere than the build tree.
        cd, command = " ".join(readme_command("cd build && cpack")).split(" && ")
        assert cd == "cd build"
        command = shlex.split(command)
        subprocess.run(command + ["-B", out], cwd=BUILD_DIR, check=True,
                       stdout=subprocess.DEVNULL)
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        assert debs == ["vekoil_%s_amd64.deb" % project_version()]
        deb = os.path.join(out, debs[0])
        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout.splitlines()
        files = sorted("/" + os.path.normpath(line.split()[5]) for line in listing
                       if not line.startswith("d"))
        assert files == layout("/usr")
        assert all(line.split()[1] == "root/root" for line in listing)
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        assert {"zip", "unzip"} <= {d.strip().split()[0] for d in depends.split(",")}
        unit = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                              check=True).stdout
        assert b"ExecStart=/usr/bin/VEKOIL VEKOIL.CFG /L --stdio --telnet" in unit
        if shutil.which("lintian"):
            run = subprocess.run(["lintian", deb], capture_output=True, text=True)
            errors = [l for l in run.stdout.splitlines() if l.startswith(("E:", "W:"))]
            assert errors == [], run.stdout
            # Every program in bin/ has its page.
            assert "no-manual-page" not in run.stdout, run.stdout


# --- --help and --version --------------------------------------------------------------

HELP_CASES = [
    # program, arguments, a line the usage holds
    ("VEKOIL", ["--help"], "Usage: VEKOIL CONFIG-FILE [/L] [IRQ] [--stdio [--telnet]] [--utf8|--cp437]"),
    ("VEKOIL", ["VEKOIL.CFG", "/L", "--help"],
     "Environment: VEKOIL_COM<n> the device of COM<n> (else /dev/ttyS<n-1>);"),
    ("VOIBBS", ["--help"], "  check      VOIBBS check: report what would stop or spoil a night"),
    ("vekoil-setup", ["--help"], "Usage: vekoil-setup"),
    ("PKZIP", ["--help"], "Usage: PKZIP ARCHIVE PATTERN"),
    ("PKUNZIP", ["--help"], "Usage: PKUNZIP -o ARCHIVE DIRECTORY"),
]


def run_in_empty_directory(argv):
    """Runs `argv` in an empty directory without a terminal: (run, names left there)."""
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run(argv, cwd=tmp, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=10)
        return run, os.listdir(tmp)


@pytest.mark.parametrize("program, args, line", HELP_CASES)
def test_help_is_the_usage_on_standard_output_and_nothing_else(prefix, program, args, line):
    run, left = run_in_empty_directory([program_path(prefix, program)] + args)
    usage = run.stdout.decode()
    assert (run.returncode, run.stderr, left) == (0, b"", [])
    assert line in usage.splitlines()
    assert "Exit codes:" in usage and "--version" in usage


@pytest.mark.parametrize("program", PROGRAMS + SCRIPTS)
def test_version_is_one_line_with_the_projects_version(prefix, program):
    run, left = run_in_empty_directory([program_path(prefix, program), "--version"])
    assert (run.returncode, run.stderr, left) == (0, b"", [])
    assert run.stdout.decode() == "%s (Vek Oil) %s\n" % (program, project_version())


def test_the_changelogs_newest_entry_is_the_projects_version(prefix):
    with gzip.open(os.path.join(prefix, "share/doc/vekoil/changelog.gz"), "rt") as f:
        assert f.readline().startswith("vekoil (%s) " % project_version())


def test_the_readmes_recipes_run_the_programs_where_they_are_installed(prefix):
    """Every path to a program in the recipes of the README and its guides is the default prefix's bin/, and the
    seat's listing runs from there as written (the prefix swapped for the test's own)."""
    named = re.compile(r"(/[\w./@-]*/)(%s)(?=[\s\"';]|$)" % "|".join(PROGRAMS))
    recipes = [line.strip() for line in doc_lines() if line.startswith("    ")]
    places = {m.group(1) for line in recipes for m in named.finditer(line.split("#")[0])}
    assert places == {"/usr/local/bin/"}
    listing = [c for c in recipes if re.match(r"\S+/VEKOIL --watch\s*(#|$)", c)]
    assert len(listing) == 1, recipes
    argv = [a.replace("/usr/local/", prefix + "/") for a in shlex.split(listing[0].split("#")[0])]
    run, _ = run_in_empty_directory(argv)
    assert (run.returncode, run.stdout) == (0, b"No node of this door directory is running.\n")


# --- A telnet node from the installed units ----------------------------------------------

class InstalledSetup(SetupPane):
    """The installed setup in a tmux pane, in the door directory `root`."""

    def __init__(self, program, root, scratch):
        self.root = root
        self.stem = os.path.join(scratch, "stty")
        server = "vekinst%d" % os.getpid()
        self.pane = SysopPane(checked_terminal(shlex.quote(program), self.stem), cwd=root,
                              name="setup", server=server)


class SocketActivated:
    """The installed socket unit's command under systemd-socket-activate, one door per
    connection, in door directory `root` (the unit's WorkingDirectory setting)."""

    def __init__(self, command, root):
        self.root = root
        self.log = open(os.path.join(root, "..", "activate.log"), "w+")
        for _attempt in range(5):
            self.port = free_port()
            self.proc = subprocess.Popen(
                ["systemd-socket-activate", "--inetd", "-a", "-l",
                 "127.0.0.1:%d" % self.port] + command,
                cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=self.log, start_new_session=True)
            if self._listening():
                return
            self.stop()
        raise AssertionError("systemd-socket-activate never listened")

    def _text(self):
        self.log.seek(0)
        return self.log.read()

    def _listening(self):
        deadline = time.time() + 10
        while time.time() < deadline and self.proc.poll() is None:
            if "Listening on" in self._text():
                return True
            time.sleep(0.05)
        return False

    def exit_code(self, pid, timeout=30):
        """The exit code of the door `pid`, from the activator's report."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = re.search(r"Child %d died with code (\d+)" % pid, self._text())
            if found:
                return int(found.group(1))
            time.sleep(0.05)
        raise AssertionError("door %d never ended:\n%s" % (pid, self._text()))

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=10)


class TelnetClient(Caller):
    """inetutils telnet on a pseudo-terminal of 80x25, its screen rendered by pyte."""

    def __init__(self, port):
        self.child = pexpect.spawn(TELNET, ["127.0.0.1", str(port)], dimensions=(25, 80))
        super().__init__(fd=self.child.child_fd)

    def hang_up(self):
        self.child.close(force=True)
        self.master = None


class DoorEnd:
    """What leave_door waits on: the door's exit code as the activator reports it."""

    def __init__(self, node, pid):
        self.node, self.pid = node, pid

    def wait(self, timeout=30):
        return self.node.exit_code(self.pid, timeout)



def parent_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


@pytest.mark.skipif(TELNET is None or shutil.which("systemd-socket-activate") is None
                    or shutil.which("tmux") is None,
                    reason="telnet, systemd-socket-activate or tmux is not installed")
@pytest.mark.parametrize("traced", [False, True], ids=["plain", "traced"])
def test_installed_setup_and_socket_unit_serve_a_whole_game_to_telnet_callers(prefix, traced):
    """The hardened unit's command serves a whole game; traced, every system call the doors
    make is inside the unit's SystemCallFilter= and every socket they make inside its
    RestrictAddressFamilies= (systemd does not run as init here, so the sandbox itself is not
    applied)."""
    if traced and (shutil.which("strace") is None or shutil.which("systemd-analyze") is None):
        pytest.skip("strace or systemd-analyze is not installed")
    with tempfile.TemporaryDirectory(dir="/tmp") as tmp:
        root = os.path.join(os.path.realpath(tmp), "door")
        os.mkdir(root)
        # The sysop's steps: setup in the door directory, the help file copied there.
        setup = InstalledSetup(os.path.join(prefix, "bin", "vekoil-setup"), root, tmp)
        try:
            setup.wait_for("Enter Config File Values")
            setup.wait_for_field(8, "GAP", col=FIELD_COL)
            setup.fill_names()
            setup.down(12)
            setup.type("Donated by the install test")
            setup.keys("F10")
            setup.wait_for("Create InterBBS Config Files Now ?")
            setup.keys("n")
            setup.keys("Enter")
            assert setup.end() == (0, True)
        finally:
            setup.close()
        assert lines_of(os.path.join(root, "VEKOIL.CFG"))[12] == "Donated by the install test"
        shutil.copy(os.path.join(prefix, "share/vekoil/VEKOIL.HLP"), root)

        command = shlex.split(unit_settings(prefix, "vekoil@.service")["ExecStart"][0])
        trace = os.path.join(tmp, "doors.trace")
        if traced:
            command = ["strace", "-f", "-qq", "-o", trace] + command
        node = SocketActivated(command, root)
        callers = []
        try:
            jane = TelnetClient(node.port)
            callers.append(jane)
            jane.wait_for("Please enter your name:")
            first = door_pids(root)
            assert len(first) == 1
            # A second caller at the same time gets a door of his own.
            other = TelnetClient(node.port)
            callers.append(other)
            other.wait_for("Please enter your name:")
            both = door_pids(root)
            assert len(both) == 2 and first[0] in both
            # Under strace the activator's child is strace, the door's parent.
            ends = {pid: parent_of(pid) if traced else pid for pid in both}
            other.hang_up()
            other_pid = [p for p in both if p != first[0]][0]
            assert node.exit_code(ends[other_pid]) == 0

            jane.type("Jane Caller\r")
            jane.wait_for("Press a key to continue")
            assert "does not appear to support ANSI" not in jane.text()
            to_choice_line(jane)
            FieldPlayer(jane).play()
            leave_door(jane, DoorEnd(node, ends[first[0]]))
        finally:
            for caller in callers:
                if caller.master is not None:
                    caller.hang_up()
            node.stop()
            for pid in door_pids(root):
                os.kill(pid, signal.SIGKILL)
            node.log.close()
        assert gone_within(root, 2)
        player = read_players(root)[1]
        assert (player.first, player.last, player.games_played) == ("JANE", "CALLER", 1)
        if traced:
            unit = unit_settings(prefix, "vekoil@.service")
            allowed = filter_calls(unit["SystemCallFilter"])
            calls, families = traced_calls(trace)
            assert "read" in calls and "socket" in calls
            assert calls - allowed == set()
            assert families <= set(unit["RestrictAddressFamilies"][0].split()), families
