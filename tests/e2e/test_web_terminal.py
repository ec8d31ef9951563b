"""xterm.js in headless Chromium on the telnet node of the sysop's guide, which has no
character-set setting: the door finds the page's terminal to be UTF-8, and the title,
the league's screens, the field and the summary of a whole game played there show their
art in the terminal's text layer; the caller's accented name reaches the player file in
code page 437."""

import os
import tempfile

import pytest

import league_fixture as lf
from league_door import make_league_bbs, write_league
from telnet_link import TelnetNode, door_pids
from web_caller import missing, play_in_browser


@pytest.mark.skipif(missing() is not None, reason=missing() or "")
def test_xterm_js_in_chromium_plays_through_a_websocket_bridge():
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        make_league_bbs(root)
        write_league(root, {1: lf.Entry(1, "JANE CALLER", "07/22/95", 5, 12, 1234567)})
        node = TelnetNode(root)
        shots = os.path.join(root, "shots")
        os.makedirs(shots)
        try:
            code, output = play_in_browser(node.port, shots)
        finally:
            node.stop()
            for pid in door_pids(root):
                os.kill(pid, 9)
        print(output)
        assert code == 0, output
        for name in ("title", "score-menu", "league-scores", "league-list", "field", "game-over",
                     "thanks"):
            path = os.path.join(shots, name + ".png")
            with open(path, "rb") as f:
                assert f.read(8) == b"\x89PNG\r\n\x1a\n", name
            assert os.path.getsize(path) > 5000, name
        with open(os.path.join(shots, "title.txt"), encoding="utf-8") as f:
            assert "Vek Oil" in f.read()
        with open(os.path.join(root, "OILUSER.DAT"), "rb") as f:
            assert b"JOS\x82" in f.read().upper()
