"""The Debian package's life in a system: its maintainer scripts, sysusers and tmpfiles entries
and conffiles, and what install, upgrade (to a second version), remove and purge leave in a
`dpkg --root` tree, as the sysop's guide says; the logrotate file rotating the logs it names;
the hardened units' exposure by `systemd-analyze security`."""

import os
import re
import shutil
import subprocess
import tempfile

import pytest

from vekterm import BUILD_DIR, SOURCE_DIR

pytestmark = pytest.mark.skipif(
    shutil.which("dpkg") is None or shutil.which("systemd-sysusers") is None
    or shutil.which("systemd-tmpfiles") is None,
    reason="dpkg or systemd's sysusers and tmpfiles are not installed")

CONFFILES = ["/etc/default/vekoil-league", "/etc/logrotate.d/vekoil"]


@pytest.fixture(scope="module")
def debs():
    """The package as the build makes it, and the same at a second version."""
    with tempfile.TemporaryDirectory(dir="/tmp") as out:
        made = {}
        for version in ("1.0.0", "1.0.1"):
            where = os.path.join(out, version)
            subprocess.run(["cpack", "-G", "DEB", "-B", where,
                            "-D", "CPACK_PACKAGE_VERSION=" + version],
                           cwd=BUILD_DIR, check=True, stdout=subprocess.DEVNULL)
            made[version] = os.path.join(where, "vekoil_%s_amd64.deb" % version)
        yield made


def control_files(deb, tmp):
    control = os.path.join(tmp, "control")
    subprocess.run(["dpkg-deb", "-e", deb, control], check=True)
    return {n: open(os.path.join(control, n), encoding="utf-8").read()
            for n in os.listdir(control)}


def test_the_package_carries_its_maintainer_scripts_user_directories_and_conffiles(debs):
    with tempfile.TemporaryDirectory() as tmp:
        control = control_files(debs["1.0.0"], tmp)
        assert control["conffiles"].split() == CONFFILES
        for script in ("postinst", "prerm", "postrm"):
            assert control[script].startswith("#!/bin/sh\n") and "set -e" in control[script]
            assert os.stat(os.path.join(tmp, "control", script)).st_mode & 0o777 == 0o755
            subprocess.run(["sh", "-n", os.path.join(tmp, "control", script)], check=True)
        postinst = control["postinst"]
        assert 'systemd-sysusers ${DPKG_ROOT:+--root="$DPKG_ROOT"} vekoil.conf' in postinst
        assert "systemd-tmpfiles ${DPKG_ROOT:+--root=\"$DPKG_ROOT\"} --create vekoil.conf" in postinst
        assert "daemon-reload" in postinst and "daemon-reload" in control["postrm"]
        assert "deb-systemd-invoke stop vekoil.socket vekoil-league.timer" in control["prerm"]
        # Nothing is enabled or started by a first install: setup comes first.
        commands = "\n".join(l for l in postinst.splitlines() if not l.lstrip().startswith("#"))
        assert not re.search(r"(^|\s)(enable|start)(\s|$)", commands), commands
        tree = os.path.join(tmp, "tree")
        subprocess.run(["dpkg-deb", "-x", debs["1.0.0"], tree], check=True)
        with open(os.path.join(tree, "usr/lib/sysusers.d/vekoil.conf"), encoding="utf-8") as f:
            users = [l.split() for l in f if l.strip() and not l.startswith("#")]
        assert [u[:3] for u in users] == [["u", "bbs", "-"]] and users[0][-2:] == [
            "/srv/vekoil", "/usr/sbin/nologin"]
        with open(os.path.join(tree, "usr/lib/tmpfiles.d/vekoil.conf"), encoding="utf-8") as f:
            dirs = [l.split() for l in f if l.strip() and not l.startswith("#")]
        assert [d[1] for d in dirs] == ["/srv/vekoil"] + ["/srv/vekoil/" + n for n in (
            "INFILES", "OUTFILES", "OUTZIP", "INZIP")] + ["/var/log/vekoil"]
        # Made, never cleaned: no age.
        assert all(d[0] == "d" and d[2:5] == ["0750", "bbs", "bbs"] and d[5] == "-" for d in dirs)
        # The service's EnvironmentFile is the conffile the package ships.
        with open(os.path.join(tree, "usr/lib/systemd/system/vekoil-league.service")) as f:
            assert "EnvironmentFile=/etc/default/vekoil-league\n" in f.read()
        with open(os.path.join(tree, "etc/default/vekoil-league"), encoding="utf-8") as f:
            settings = [l.strip() for l in f if l.strip() and not l.startswith("#")]
        assert settings == ["VEKOIL_LEAGUE_ROLE=node", "VEKOIL_LEAGUE_DIR=/srv/vekoil"]


class Root:
    """A `dpkg --root` tree: an empty system the package is installed into, its maintainer
    scripts run without a chroot (DPKG_ROOT names the tree)."""

    def __init__(self, path):
        self.path = path
        for d in ("var/lib/dpkg/updates", "var/lib/dpkg/info", "etc"):
            os.makedirs(os.path.join(path, d))
        for f in ("var/lib/dpkg/status", "var/lib/dpkg/available"):
            open(os.path.join(path, f), "w").close()

    def __call__(self, rel):
        return os.path.join(self.path, rel.lstrip("/"))

    def dpkg(self, *args):
        # The tree has none of the package's dependencies (libc, zip): installed anyway.
        run = subprocess.run(["dpkg", "--root=" + self.path, "--force-script-chrootless",
                              "--force-depends", "--force-confold", "--log=/dev/null"] + list(args),
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr
        return run.stdout

    def status(self):
        run = subprocess.run(["dpkg-query", "--root=" + self.path, "-W",
                              "-f=${Version} ${db:Status-Status}", "vekoil"],
                             capture_output=True, text=True)
        return run.stdout

    def user(self, name):
        with open(self("etc/passwd")) as f:
            for line in f:
                fields = line.rstrip("\n").split(":")
                if fields[0] == name:
                    return fields
        return None

    def write(self, rel, text):
        os.makedirs(os.path.dirname(self(rel)), exist_ok=True)
        with open(self(rel), "w", newline="") as f:
            f.write(text)


# What the sysop has made in /srv/vekoil and what the units' enabling made in /etc.
SYSOP_DATA = {"srv/vekoil/VEKOIL.CFG": "GAP\r\n", "srv/vekoil/OILUSER.DAT": "players",
              "srv/vekoil/VEKOIL.1": "activity\r\n", "srv/vekoil/VOIBBS.LOG": "league\r\n",
              "srv/vekoil/INFILES/11001.VO": "archive"}
WANTS = ["etc/systemd/system/sockets.target.wants/vekoil.socket",
         "etc/systemd/system/timers.target.wants/vekoil-league.timer"]


def test_install_upgrade_remove_and_purge_leave_what_the_guide_says(debs):
    with tempfile.TemporaryDirectory(dir="/tmp") as tmp:
        root = Root(os.path.join(tmp, "root"))
        # Install: the user, its door directory and league directories, the log directory,
        # the conffiles.
        root.dpkg("-i", debs["1.0.0"])
        assert root.status() == "1.0.0 installed"
        bbs = root.user("bbs")
        assert bbs is not None and bbs[5:] == ["/srv/vekoil", "/usr/sbin/nologin"]
        uid = int(bbs[2])
        assert 0 < uid < 1000
        for d in ["srv/vekoil", "srv/vekoil/INFILES", "srv/vekoil/OUTFILES", "srv/vekoil/OUTZIP",
                  "srv/vekoil/INZIP", "var/log/vekoil"]:
            st = os.lstat(root(d))
            assert (oct(st.st_mode & 0o7777), st.st_uid, st.st_gid) == ("0o750", uid, uid), d
        for f in CONFFILES:
            assert os.path.isfile(root(f)), f
        assert os.access(root("usr/bin/vekoil-setup"), os.X_OK)

        # The sysop's work: the league's settings edited, the door set up and played, the
        # units enabled, a night logged.
        with open(root("etc/default/vekoil-league")) as f:
            edited = f.read().replace("VEKOIL_LEAGUE_ROLE=node", "VEKOIL_LEAGUE_ROLE=host")
        root.write("etc/default/vekoil-league", edited)
        for rel, text in SYSOP_DATA.items():
            root.write(rel, text)
        if shutil.which("systemctl"):
            subprocess.run(["systemctl", "--root=" + root.path, "enable", "vekoil.socket",
                            "vekoil-league.timer"], check=True, capture_output=True)
        else:
            for link in WANTS:
                os.makedirs(os.path.dirname(root(link)), exist_ok=True)
                os.symlink("/usr/lib/systemd/system/" + os.path.basename(link), root(link))
        assert all(os.path.islink(root(l)) for l in WANTS)
        root.write("var/log/vekoil/league-night.log", "a night\n")

        # Upgrade: the sysop's settings kept, the same user, nothing of the sysop's touched.
        root.dpkg("-i", debs["1.0.1"])
        assert root.status() == "1.0.1 installed"
        assert root.user("bbs") == bbs
        with open(root("etc/passwd")) as f:
            assert sum(1 for l in f if l.startswith("bbs:")) == 1
        with open(root("etc/default/vekoil-league")) as f:
            assert f.read() == edited
        assert not os.path.exists(root("etc/default/vekoil-league.dpkg-new"))
        assert all(os.path.islink(root(l)) for l in WANTS)

        # Remove: the programs go; the settings, the links, the logs and the data stay.
        root.dpkg("-r", "vekoil")
        assert root.status() == "1.0.1 config-files"
        for gone in ["usr/bin/VEKOIL", "usr/bin/vekoil-setup", "usr/lib/vekoil/PKZIP",
                     "usr/lib/systemd/system/vekoil.socket", "usr/share/doc/vekoil/README.md"]:
            assert not os.path.lexists(root(gone)), gone
        with open(root("etc/default/vekoil-league")) as f:
            assert f.read() == edited
        assert os.path.isfile(root("var/log/vekoil/league-night.log"))

        # Purge: the conffiles, the links and the night's log go; the user and the sysop's
        # data in /srv stay.
        root.dpkg("-P", "vekoil")
        assert root.status() == ""
        for gone in CONFFILES + WANTS + ["var/log/vekoil"]:
            assert not os.path.lexists(root(gone)), gone
        assert root.user("bbs") == bbs
        for rel, text in SYSOP_DATA.items():
            with open(root(rel), newline="") as f:
                assert f.read() == text, rel
        assert os.path.isdir(root("srv/vekoil/OUTZIP"))
        # What is left: only the sysop's data, the user's entries and dpkg's own records.
        left = set()
        for dirpath, _dirs, names in os.walk(root.path):
            for name in names:
                rel = os.path.relpath(os.path.join(dirpath, name), root.path)
                if not rel.startswith("var/lib/dpkg/"):
                    left.add(rel)
        users = {"etc/passwd", "etc/group", "etc/shadow", "etc/gshadow", "etc/.pwd.lock"}
        assert left - users == set(SYSOP_DATA), sorted(left)


def test_the_guide_says_what_install_upgrade_remove_and_purge_do():
    with open(os.path.join(SOURCE_DIR, "docs", "sysop-guide.md"), encoding="utf-8") as f:
        guide = f.read()
    section = guide[guide.index("### What the package does"):]
    section = section[:section.index("\n## ")]
    for step in ("**Install**", "**Upgrade**", "**Remove**", "**Purge**"):
        assert step in section, step
    for named in ("/srv/vekoil", "/etc/default/vekoil-league", "/var/log/vekoil",
                  "sockets.target.wants"):
        assert named in section, named


@pytest.mark.skipif(shutil.which("logrotate") is None, reason="logrotate is not installed")
def test_the_logrotate_file_rotates_the_door_league_and_night_logs():
    with tempfile.TemporaryDirectory(dir="/tmp") as tmp:
        door, logs = os.path.join(tmp, "srv/vekoil"), os.path.join(tmp, "log")
        os.makedirs(door)
        os.makedirs(logs)
        os.chmod(tmp, 0o755)
        with open(os.path.join(SOURCE_DIR, "packaging", "logrotate"), encoding="utf-8") as f:
            config = f.read()
        # The package's file with its paths in this tree, run as this user.
        assert "su bbs bbs" in config
        config = (config.replace("/srv/vekoil/", door + "/").replace("/var/log/vekoil/", logs + "/")
                  .replace("su bbs bbs", "su root root"))
        conf = os.path.join(tmp, "vekoil.logrotate")
        with open(conf, "w") as f:
            f.write(config)
        names = {"VEKOIL.1": b"node 1\r\n", "VEKOIL.12": b"node 12\r\n",
                 "VOIBBS.LOG": b"league\r\n", "VEKOIL.CFG": b"GAP\r\n", "VEKOIL.HLP": b"help"}
        for name, data in names.items():
            with open(os.path.join(door, name), "wb") as f:
                f.write(data)
        night = os.path.join(logs, "league-night.log")
        with open(night, "wb") as f:
            f.write(b"a night\n")
        run = subprocess.run(["logrotate", "-f", "-s", os.path.join(tmp, "state"), conf],
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        after = sorted(os.listdir(door))
        # The logs renamed away (the programs make them afresh with their next line), the
        # configuration and the help file untouched.
        assert after == ["VEKOIL.1.1", "VEKOIL.12.1", "VEKOIL.CFG", "VEKOIL.HLP", "VOIBBS.LOG.1"]
        with open(os.path.join(door, "VEKOIL.1.1"), "rb") as f:
            assert f.read() == b"node 1\r\n"
        # The night's log, held open by systemd, copied and emptied in place.
        assert os.path.getsize(night) == 0
        with open(night + ".1", "rb") as f:
            assert f.read() == b"a night\n"


# --- The units' sandbox ------------------------------------------------------------------

EXPOSURE_BOUNDS = {"vekoil@.service": 2.0, "vekoil-league.service": 2.5}


def exposure(unit_path):
    run = subprocess.run(["systemd-analyze", "security", "--offline=true", "--no-pager",
                          unit_path], capture_output=True, text=True,
                         cwd=os.path.dirname(unit_path))
    found = re.search(r"Overall exposure level for \S+: (\d+\.\d+)", run.stdout)
    assert found, run.stdout + run.stderr
    return float(found.group(1))


@pytest.mark.skipif(shutil.which("systemd-analyze") is None, reason="systemd is not installed")
def test_the_services_exposure_is_within_its_bound(debs, capsys):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["dpkg-deb", "-x", debs["1.0.0"], tmp], check=True)
        units = os.path.join(tmp, "usr/lib/systemd/system")
        figures = {unit: exposure(os.path.join(units, unit)) for unit in EXPOSURE_BOUNDS}
        # Past pytest's capture, so the suite's log shows them.
        with capsys.disabled():
            print("\nsystemd-analyze security --offline=true: %s" % ", ".join(
                "%s %.1f" % item for item in figures.items()))
        for unit, bound in EXPOSURE_BOUNDS.items():
            assert figures[unit] <= bound, (unit, figures[unit])
        with open(os.path.join(units, "vekoil@.service")) as f:
            door = f.read()
        assert "ProtectSystem=strict\nReadWritePaths=/srv/vekoil\n" in door
        assert "UMask=0027\n" in door and "RestrictAddressFamilies=AF_UNIX\n" in door
        with open(os.path.join(units, "vekoil-league.service")) as f:
            assert "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n" in f.read()
        with open(os.path.join(units, "vekoil.socket")) as f:
            assert re.search(r"^MaxConnectionsPerSource=\d+$", f.read(), re.M)
        for unit in os.listdir(units):
            with open(os.path.join(units, unit)) as f:
                assert re.search(r"^Documentation=", f.read(), re.M), unit
