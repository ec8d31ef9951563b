// A caller in a web page: xterm.js in headless Chromium, its keys in binary
// WebSocket frames through a loopback bridge to the door's telnet port (the
// bridge speaks telnet to the door). Plays from the logon to the thanks
// screen through the title, the league's screens and the field, saving a
// screenshot of each and checking the art in the terminal's text layer.
//
//   node --experimental-websocket xterm_caller.js DOOR_PORT XTERM_DIR OUT_DIR
"use strict";
const fs = require("fs");
const http = require("http");
const net = require("net");
const path = require("path");
const crypto = require("crypto");
const { spawn } = require("child_process");

const [doorPort, xtermDir, outDir] = process.argv.slice(2);
const IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;

const PAGE = `<!doctype html><html><head><link rel="stylesheet" href="/xterm.css">
<script src="/xterm.js"></script></head><body style="margin:0;background:#000">
<div id="t"></div><script>
// The PC's sixteen colours.
const pc = ["#000000","#aa0000","#00aa00","#aa5500","#0000aa","#aa00aa","#00aaaa","#aaaaaa",
            "#555555","#ff5555","#55ff55","#ffff55","#5555ff","#ff55ff","#55ffff","#ffffff"];
const names = ["black","red","green","yellow","blue","magenta","cyan","white"];
const theme = {background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa"};
names.forEach((n, i) => { theme[n] = pc[i];
  theme["bright" + n[0].toUpperCase() + n.slice(1)] = pc[i + 8]; });
const term = new Terminal({cols: 80, rows: 25, theme, fontFamily: "monospace", fontSize: 14});
term.open(document.getElementById("t"));
const ws = new WebSocket("ws://" + location.host + "/ws");
ws.binaryType = "arraybuffer";
ws.onmessage = (e) => term.write(new Uint8Array(e.data));
ws.onclose = () => { window.closed = true; };
const enc = new TextEncoder();
term.onData((d) => ws.send(enc.encode(d)));
term.onBinary((d) => ws.send(Uint8Array.from(d, (c) => c.charCodeAt(0))));
window.screenText = () => { const b = term.buffer.active, rows = [];
  for (let i = 0; i < term.rows; ++i) rows.push(b.getLine(b.viewportY + i).translateToString(true));
  return rows.join("\\n"); };
window.domText = () => document.querySelector(".xterm-rows").textContent;
window.ready = () => ws.readyState === 1;
term.focus();
</script></body></html>`;

// --- The bridge: WebSocket frames to telnet and back ---------------------------------
function bridge(socket) {
  const door = net.connect(Number(doorPort), "127.0.0.1");
  let state = "data", verb = 0;
  door.on("data", (data) => {
    const plain = [];
    for (const b of data) {
      if (state === "data") { if (b === IAC) state = "iac"; else plain.push(b); }
      else if (state === "iac") {
        if (b === IAC) { plain.push(b); state = "data"; }
        else if (b >= WILL && b <= DONT) { verb = b; state = "option"; }
        else if (b === SB) state = "sb";
        else state = "data";
      } else if (state === "option") {
        // Character mode and 8-bit data are agreed to, every other option refused.
        const ok = b === 0 || b === 1 || b === 3;
        if (verb === WILL) door.write(Buffer.from([IAC, ok ? DO : DONT, b]));
        if (verb === DO) door.write(Buffer.from([IAC, ok ? WILL : WONT, b]));
        state = "data";
      } else if (state === "sb") { if (b === IAC) state = "sbiac"; }
      else if (state === "sbiac") state = b === SE ? "data" : "sb";
    }
    if (plain.length) sendFrame(socket, Buffer.from(plain));
  });
  door.on("close", () => socket.end());
  let pending = Buffer.alloc(0);
  socket.on("data", (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    for (;;) {
      if (pending.length < 2) return;
      const op = pending[0] & 15;
      let len = pending[1] & 127, at = 2;
      if (len === 126) { if (pending.length < 4) return; len = pending.readUInt16BE(2); at = 4; }
      else if (len === 127) { if (pending.length < 10) return; len = Number(pending.readBigUInt64BE(2)); at = 10; }
      if (pending.length < at + 4 + len) return;
      const mask = pending.subarray(at, at + 4);
      const body = Buffer.from(pending.subarray(at + 4, at + 4 + len));
      for (let i = 0; i < body.length; ++i) body[i] ^= mask[i % 4];
      pending = pending.subarray(at + 4 + len);
      if (op === 8) { door.end(); socket.end(); return; }
      if (op === 1) throw new Error("a text frame: keys must come in binary frames");
      if (op === 2) {
        // FFh doubled for telnet.
        const out = [];
        for (const b of body) { out.push(b); if (b === IAC) out.push(IAC); }
        door.write(Buffer.from(out));
      }
    }
  });
  socket.on("close", () => door.end());
}

function sendFrame(socket, data) {
  const head = data.length < 126 ? Buffer.from([0x82, data.length])
    : data.length < 65536 ? Buffer.from([0x82, 126, data.length >> 8, data.length & 255])
    : (() => { const h = Buffer.alloc(10); h[0] = 0x82; h[1] = 127; h.writeBigUInt64BE(BigInt(data.length), 2); return h; })();
  socket.write(Buffer.concat([head, data]));
}

const server = http.createServer((req, res) => {
  const files = {"/xterm.js": ["lib/xterm.js", "text/javascript"], "/xterm.css": ["css/xterm.css", "text/css"]};
  if (files[req.url]) {
    res.writeHead(200, {"Content-Type": files[req.url][1]});
    res.end(fs.readFileSync(path.join(xtermDir, files[req.url][0])));
  } else {
    res.writeHead(200, {"Content-Type": "text/html; charset=utf-8"});
    res.end(PAGE);
  }
});
server.on("upgrade", (req, socket) => {
  const accept = crypto.createHash("sha1")
    .update(req.headers["sec-websocket-key"] + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
  socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
               "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
  bridge(socket);
});

// --- Chromium through its DevTools protocol --------------------------------------------
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const url = "http://127.0.0.1:" + server.address().port + "/";
  const profile = fs.mkdtempSync(path.join(outDir, "profile-"));
  const chrome = spawn("chromium", ["--headless=new", "--no-sandbox", "--disable-gpu",
    "--no-first-run", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
    "--user-data-dir=" + profile, "--window-size=1000,720", "about:blank"],
    {stdio: ["ignore", "ignore", "pipe"]});
  let cdpPort = null, errText = "";
  chrome.stderr.on("data", (d) => {
    errText += d;
    const m = /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//.exec(errText);
    if (m) cdpPort = m[1];
  });
  try {
    for (let i = 0; i < 200 && !cdpPort; ++i) await sleep(50);
    if (!cdpPort) throw new Error("chromium gave no DevTools port: " + errText);
    const list = await (await fetch("http://127.0.0.1:" + cdpPort + "/json/list")).json();
    const page = list.find((t) => t.type === "page");
    const cdp = new WebSocket(page.webSocketDebuggerUrl);
    await new Promise((r, j) => { cdp.onopen = r; cdp.onerror = j; });
    let id = 0;
    const waiting = new Map();
    cdp.onmessage = (e) => { const m = JSON.parse(e.data);
      if (m.id && waiting.has(m.id)) { waiting.get(m.id)(m); waiting.delete(m.id); } };
    const call = (method, params = {}) => new Promise((r) => {
      waiting.set(++id, r); cdp.send(JSON.stringify({id, method, params})); });
    const evaluate = async (expr) => (await call("Runtime.evaluate", {expression: expr, returnByValue: true})).result.result.value;
    await call("Page.enable");
    await call("Page.navigate", {url});
    for (let i = 0; i < 200 && !(await evaluate("window.ready && window.ready()")); ++i) await sleep(50);

    const waitFor = async (text, ms = 20000) => {
      const end = Date.now() + ms;
      while (Date.now() < end) {
        const screen = await evaluate("window.screenText()");
        if (screen && screen.includes(text)) return screen;
        await sleep(50);
      }
      throw new Error("never saw " + JSON.stringify(text) + " in:\n" + (await evaluate("window.screenText()")));
    };
    const type = async (text) => { await sleep(400); await call("Input.insertText", {text}); };
    const enter = async () => {
      await call("Input.dispatchKeyEvent", {type: "keyDown", key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r"});
      await call("Input.dispatchKeyEvent", {type: "keyUp", key: "Enter", code: "Enter", windowsVirtualKeyCode: 13});
    };
    const shot = async (name, mustShow) => {
      await sleep(300);
      const png = (await call("Page.captureScreenshot", {format: "png"})).result.data;
      fs.writeFileSync(path.join(outDir, name + ".png"), Buffer.from(png, "base64"));
      const dom = await evaluate("window.domText()");
      for (const text of mustShow) {
        if (!dom.includes(text)) throw new Error(name + ": " + JSON.stringify(text) + " not in the text layer:\n" + dom);
      }
      for (const bad of ["\ufffd", "\u252c\u00f3"]) {
        if (dom.includes(bad)) throw new Error(name + ": a broken glyph in the text layer:\n" + dom);
      }
      fs.writeFileSync(path.join(outDir, name + ".txt"), await evaluate("window.screenText()"));
    };

    await waitFor("Please enter your name:");
    await type("José Web");
    await enter();
    await waitFor("Press a key to continue");
    await shot("title", ["\u2565", "\u2500", "\u2580", "\u2590", "\u258c", "Vek Oil v1.0"]);  // ╥ ─ ▀ ▐ ▌
    await type("x");
    await waitFor("Please Choose P, H, I, or Q");
    await type("h");
    await waitFor("[ Score Menu ]");
    await shot("score-menu", ["\u250c", "\u2500", "[ Score Menu ]"]);  // ┌ ─
    await type("i");
    await waitFor("Press a key to continue...");
    await shot("league-scores", ["\u25a0", "InterBBS", "High Scores", "\u2550", "1,234,567"]);
    await type("x");
    await waitFor("[ Score Menu ]");
    await type("o");
    await waitFor("Press a key to continue...");
    await shot("league-list", ["\u25a0", "Oil Patch BBS", "\u2580"]);
    await type("x");
    await waitFor("[ Score Menu ]");
    await type("q");
    await waitFor("Please Choose P, H, I, or Q");
    await type("p");
    await waitFor("Your Choice >>");
    await shot("field", ["[ Messages ]", "[ Player Stats ]"]);
    await type("q");
    // After the game: no to every question, up to the thanks screen.
    const end = Date.now() + 60000;
    let answered = "";
    while (Date.now() < end) {
      const screen = await evaluate("window.screenText()");
      if (screen.includes("Thanks for Playing")) break;
      const q = ["Quit This Game?", "Play Another Game?", "Play Make Up Days?", "View The Scores?",
                 "Leave The Sysop Feedback?"].find((t) => screen.includes(t));
      if (q && screen !== answered) {
        answered = screen;
        await type(q === "Quit This Game?" ? "y" : "n");
      }
      await sleep(100);
    }
    await waitFor("Thanks for Playing");
    await shot("thanks", ["Thanks for Playing"]);
    console.log("ok");
  } finally {
    const gone = new Promise((r) => chrome.once("exit", r));
    chrome.kill();
    await Promise.race([gone, sleep(5000)]);
    fs.rmSync(profile, {recursive: true, force: true});
    server.close();
  }
}

main().then(() => process.exit(0), (e) => { console.error(String(e && e.stack || e)); process.exit(1); });
