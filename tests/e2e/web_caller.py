"""A caller in a web page: xterm.js (npm's @xterm/xterm, installed into the build folder
on first use) in headless Chromium, through a loopback WebSocket bridge to a telnet node
(tests/e2e/web/xterm_caller.js)."""

import os
import shutil
import subprocess

from vekterm import BUILD_DIR

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web", "xterm_caller.js")
XTERM_PREFIX = os.path.join(os.path.abspath(BUILD_DIR), "web-caller")
XTERM_DIR = os.path.join(XTERM_PREFIX, "node_modules", "@xterm", "xterm")


def missing():
    """Why the web caller cannot run here, or None."""
    for tool in ("node", "npm", "chromium"):
        if shutil.which(tool) is None:
            return "no %s installed" % tool
    return None


def install_xterm():
    """npm's @xterm/xterm in the build folder (once)."""
    if not os.path.exists(os.path.join(XTERM_DIR, "lib", "xterm.js")):
        os.makedirs(XTERM_PREFIX, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", XTERM_PREFIX, "--no-audit", "--no-fund",
                        "--silent", "@xterm/xterm@5"], check=True, timeout=300)
    return XTERM_DIR


def play_in_browser(door_port, out_dir, timeout=240):
    """Plays through the web page; returns the script's exit code and its output."""
    done = subprocess.run(["node", "--experimental-websocket", "--no-warnings", SCRIPT,
                           str(door_port), install_xterm(), out_dir],
                          capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout + done.stderr
