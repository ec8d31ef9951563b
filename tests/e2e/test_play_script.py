"""./play on a fresh clone: it builds the programs, prepares demo/ once and starts a local
game."""

import os
import shutil
import subprocess
import tempfile

import pytest

from vekterm import SOURCE_DIR, SysopPane

# The first run builds the door from scratch in the clone.
BUILD_TIMEOUT = 400


def is_git_checkout(path):
    result = subprocess.run(["git", "-C", path, "rev-parse", "--is-inside-work-tree"],
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.strip() == "true"


def play_and_quit(clone, name, first_run):
    """Runs ./play in a sysop pane: logs on as `name`, reaches the main menu and quits."""
    pane = SysopPane("./play", cwd=clone, name="vekplay%d%s" % (os.getpid(), name.split()[0]))
    try:
        pane.wait_for("Please enter your name:", timeout=BUILD_TIMEOUT if first_run else 120)
        pane.keys(name, "Enter")
        pane.wait_for("Press a key to continue")
        pane.keys("x")
        pane.leave_from_main_menu()
        pane.wait_for("EXIT=0", timeout=30)
    finally:
        pane.close()


def players(demo):
    """The (first, last) names of the player records in demo/OILUSER.DAT."""
    with open(os.path.join(demo, "OILUSER.DAT"), "rb") as f:
        data = f.read()
    assert len(data) % 76 == 0
    records = [data[i:i + 76] for i in range(76, len(data), 76)]
    return [(r[1:1 + r[0]].decode("cp437"), r[12:12 + r[11]].decode("cp437")) for r in records]


@pytest.mark.skipif(shutil.which("tmux") is None, reason="tmux is not installed")
def test_play_builds_prepares_demo_and_reuses_it():
    if not is_git_checkout(SOURCE_DIR):
        pytest.skip("the source directory %s is not a git checkout to clone" % SOURCE_DIR)
    with tempfile.TemporaryDirectory() as tmp:
        clone = os.path.join(tmp, "clone")
        subprocess.run(["git", "clone", "-q", SOURCE_DIR, clone], check=True)
        demo = os.path.join(clone, "demo")
        assert not os.path.exists(demo)

        play_and_quit(clone, "Pat Player", first_run=True)
        # Every program the README's setting up names is built, not only the door.
        for program in ("VEKOIL", "VOIBBS", "setup", "PKZIP", "PKUNZIP"):
            assert os.access(os.path.join(clone, "build", program), os.X_OK), program

        with open(os.path.join(demo, "VEKOIL.CFG"), "rb") as f:
            config = f.read()
        assert config.endswith(b"\r\n")
        lines = config[:-2].split(b"\r\n")
        assert len(lines) == 15
        assert all(b"\n" not in line and b"\r" not in line for line in lines)
        assert lines[0] == b"GAP"
        with open(os.path.join(demo, "VEKOIL.HLP"), "rb") as f, \
                open(os.path.join(clone, "data", "VEKOIL.HLP"), "rb") as g:
            assert f.read() == g.read()
        assert players(demo) == [("PAT", "PLAYER")]

        # A second run keeps demo/ as it is, the sysop's edit included, and finds the same
        # player again.
        lines[2] = b"Edited Demo BBS"
        edited = b"".join(line + b"\r\n" for line in lines)
        with open(os.path.join(demo, "VEKOIL.CFG"), "wb") as f:
            f.write(edited)
        play_and_quit(clone, "pat player", first_run=False)
        with open(os.path.join(demo, "VEKOIL.CFG"), "rb") as f:
            assert f.read() == edited
        assert players(demo) == [("PAT", "PLAYER")]
