"""Debian's headless Chromium, driven over the DevTools protocol on a pipe
(--remote-debugging-pipe: JSON messages ending in NUL, ours on its fd 3,
its answers on its fd 4), so no port is opened and nothing is put into the
page: the page is measured and read from outside, as DevTools would.
"""

import base64
import io
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

from PIL import Image

TIMEOUT = 60


def chromium():
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name) or (os.path.exists("/usr/bin/" + name) and "/usr/bin/" + name)
        if found:
            return found
    raise AssertionError("chromium is not installed (scripts/install-deps installs it)")


class Browser:
    """One headless Chromium with one page; use as a context manager."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="vek-chromium-")
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()

        def fds():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.process = subprocess.Popen(
            [chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile, "--no-first-run", "--disable-extensions",
             "--hide-scrollbars", "--font-render-hinting=none", "about:blank"],
            pass_fds=(3, 4), preexec_fn=fds, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._buffer = b""
        self._next = 0
        self._events = []
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.send("Page.enable", session=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_chrome)
        os.close(self._from_chrome)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._from_chrome], [], [], left)[0]:
                raise AssertionError("chromium did not answer in time")
            chunk = os.read(self._from_chrome, 1 << 20)
            if not chunk:
                raise AssertionError("chromium ended")
            self._buffer += chunk
        raw, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(raw)

    def send(self, method, session=False, **params):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self._to_chrome, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            answer = self._message(deadline)
            if answer.get("id") == self._next:
                if "error" in answer:
                    raise AssertionError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            if "method" in answer:
                self._events.append(answer["method"])

    def _wait_event(self, name):
        deadline = time.monotonic() + TIMEOUT
        while name not in self._events:
            answer = self._message(deadline)
            if "method" in answer:
                self._events.append(answer["method"])
        self._events.remove(name)

    def open(self, path, width, height, mobile=False):
        """Loads the file at `path` in a viewport of width x height CSS pixels."""
        self.send("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                  deviceScaleFactor=1, mobile=mobile)
        self._events.clear()
        self.send("Page.navigate", session=True, url="file://" + os.path.abspath(path))
        self._wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        """The value of a JavaScript expression evaluated in the page (by DevTools)."""
        result = self.send("Runtime.evaluate", session=True, expression=expression,
                           returnByValue=True)
        assert "exceptionDetails" not in result, result
        return result["result"].get("value")

    def screenshot(self):
        """The viewport as a PIL image."""
        data = self.send("Page.captureScreenshot", session=True, format="png")["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")


def dump_dom(path):
    """The page's DOM after loading, as chromium --dump-dom prints it."""
    profile = tempfile.mkdtemp(prefix="vek-chromium-")
    try:
        run = subprocess.run([chromium(), "--headless", "--no-sandbox", "--disable-gpu",
                              "--user-data-dir=" + profile, "--dump-dom",
                              "file://" + os.path.abspath(path)],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        assert run.returncode == 0, run.stderr[-2000:]
        return run.stdout.decode("utf-8")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
