// A caller in a web page: xterm.js in headless Chromium, its keys in binary
// WebSocket frames through a loopback bridge to the door's telnet port (the
// bridge speaks telnet to the door). Plays from the logon to the thanks
// screen through the title, the league's screens and a whole game on the field
// (played by reading the board and its colours from the terminal's buffer),
// saving a screenshot of each and checking the art in the terminal's text layer.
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
// Everything the door has written, decoded, so that a prompt can be told fresh from
// one drawn before the last answer.
const dec = new TextDecoder();
let received = "";
ws.onmessage = (e) => { const bytes = new Uint8Array(e.data);
  received += dec.decode(bytes, {stream: true}); term.write(bytes); };
ws.onclose = () => { window.closed = true; };
const enc = new TextEncoder();
term.onData((d) => ws.send(enc.encode(d)));
term.onBinary((d) => ws.send(Uint8Array.from(d, (c) => c.charCodeAt(0))));
window.screenText = () => { const b = term.buffer.active, rows = [];
  for (let i = 0; i < term.rows; ++i) rows.push(b.getLine(b.viewportY + i).translateToString(true));
  return rows.join("\\n"); };
window.domText = () => document.querySelector(".xterm-rows").textContent;
window.received = () => received.length;
window.wroteSince = (mark, text) => received.indexOf(text, mark) >= 0;
// A cell's PC colour: ANSI's order of colours is not the PC's, and bold with
// 30-37 is the bright half of the PC's sixteen.
const pcOfAnsi = [0, 4, 2, 6, 1, 5, 3, 7];
const pcColour = (isDefault, isPalette, c, bright, dflt) =>
  isDefault ? dflt : !isPalette || c > 15 ? -1 : c > 7 ? pcOfAnsi[c - 8] + 8 : pcOfAnsi[c] + bright;
// One reading of the screen: its rows cell by cell and the PC (foreground, background)
// of the cells asked for (1-based column, row), taken at one moment.
window.view = (cells) => { const b = term.buffer.active, rows = [];
  for (let y = 0; y < term.rows; ++y) { const line = b.getLine(b.viewportY + y); let row = "";
    for (let x = 0; x < term.cols; ++x) row += line.getCell(x).getChars() || " ";
    rows.push(row); }
  const colours = cells.map(([col, row]) => {
    const c = b.getLine(b.viewportY + row - 1).getCell(col - 1);
    return [pcColour(c.isFgDefault(), c.isFgPalette(), c.getFgColor(), c.isBold() ? 8 : 0, 7),
            pcColour(c.isBgDefault(), c.isBgPalette(), c.getBgColor(), 0, 0)]; });
  return {rows, colours}; };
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

// --- The field as the caller sees it, and a player that plays a whole game --------------
// PC colours by name.
const BLACK = 0, GREEN = 2, LGREY = 7, YELLOW = 14;
// lot -> [size, label's column, row]
const BOARD = {1: [4, 11, 4], 2: [2, 26, 4], 3: [4, 39, 4], 4: [4, 53, 4], 5: [5, 70, 4],
  6: [3, 8, 8], 7: [3, 19, 8], 8: [5, 32, 8], 9: [5, 46, 8], 10: [5, 59, 8], 11: [4, 73, 8],
  12: [5, 8, 14], 13: [4, 22, 14], 14: [5, 36, 14], 15: [8, 52, 14], 16: [6, 71, 14]};
const LOTS = Object.keys(BOARD).map(Number);
// The cells whose colours tell a lot's state: its label (yellow on green while nobody
// owns it) and the label's digit (black on grey while it has a well to drill).
const LABEL_CELLS = LOTS.map((lot) => [BOARD[lot][1], BOARD[lot][2]]);
const DRILL_CELLS = LOTS.map((lot) => [BOARD[lot][1] + (lot < 10 ? 1 : 0), BOARD[lot][2]]);

// One reading of the screen, so that a decision sees one state.
class Snapshot {
  constructor({rows, colours}) {
    this.rows = rows;
    this.labels = colours.slice(0, LOTS.length);
    this.digits = colours.slice(LOTS.length);
  }
  static async take(evaluate) {
    return new Snapshot(await evaluate("window.view(" + JSON.stringify(LABEL_CELLS.concat(DRILL_CELLS)) + ")"));
  }
  at(col, row, length) { return this.rows[row - 1].substr(col - 1, length); }
  number(col, row) { return parseInt(this.at(col, row, 10).trim().replace(/,/g, ""), 10); }
  // The caller's Gushers, Avail and Money fields.
  stats() { return [this.number(58, 19), this.number(58, 20), this.number(58, 21)]; }
  statsShown() { return !this.stats().some(Number.isNaN); }
  unowned() { return LOTS.filter((lot, i) => this.labels[i][0] === YELLOW && this.labels[i][1] === GREEN); }
  lotsToDrill() { return LOTS.filter((lot, i) => this.digits[i][0] === BLACK && this.digits[i][1] === LGREY); }
  affordable(money) {
    return this.unowned().filter((lot) => BOARD[lot][0] * 1000 <= money).sort((a, b) => BOARD[a][0] - BOARD[b][0]);
  }
  text() { return this.rows.join("\n"); }
}

// Keeps pressing Ctrl+A, a key every prompt of the game ignores, so that the game's
// pauses end at once. A prompt that drains typed-ahead keys would also drain an answer
// typed amid the presses, so answers are typed while the presses are held back.
class PauseSkipper {
  constructor(keys, every = 4) {
    this.keys = keys;
    this.every = every;
    this.pressing = true;
    this.stopped = false;
    this.inFlight = Promise.resolve();
    this.loop = this.run();
  }
  async run() {
    while (!this.stopped) {
      if (this.pressing) { this.inFlight = this.keys.ctrl("a"); await this.inFlight; }
      await sleep(this.every);
    }
  }
  async answer(text) {
    this.pressing = false;
    await this.inFlight;
    await sleep(50);
    await this.keys.typeNow(text);
    this.pressing = true;
  }
  async stop() { this.stopped = true; await this.loop; }
}

const skippingPauses = async (keys, body) => {
  const skipper = new PauseSkipper(keys);
  try { return await body(skipper); } finally { await skipper.stop(); }
};

// Plays the caller's side by reading the field: drills while it has wells, buys the
// largest lot it can pay for when it has none, passes when it may, and quits only when
// the rules leave it no move at all.
class FieldPlayer {
  constructor(evaluate, keys) {
    this.evaluate = evaluate;
    this.keys = keys;
    this.mark = 0;  // where the door's output after the last answer begins
    this.answeredAt = Date.now();
    this.receivedAtAnswer = 0;
    this.moves = 0;
    this.quit = false;
    this.wentDeeper = false;
  }
  choose(view) {
    const [gushers, avail, money] = view.stats();
    if (avail >= 1) return "d";
    if (money >= 2000 && view.affordable(money).length) return "b";
    if ((money < 5000 && gushers > 0) || (money < 3000 && gushers === 0) || !view.unowned().length) return "p";
    this.quit = true;
    return "q";
  }
  // The prompt the door waits at and the keys that answer it, or null (also while the
  // stats the answer depends on are not on the screen yet).
  answerFor(view) {
    if (!view.statsShown()) return null;
    if (view.at(3, 21, 15) === "Your Choice >> ") return ["Your Choice >> ", this.choose(view)];
    if (view.at(3, 21, 23) === "How many wells? (1-2)>>") {
      const [, avail, money] = view.stats();
      return ["How many wells?", (avail >= 2 && money >= 8000 ? "2" : "1") + "\r"];
    }
    if (view.at(3, 21, 18) === "Which Property >> ") {
      const lots = view.lotsToDrill();
      return ["Which Property >> ", (lots.length ? lots[0] : 0) + "\r"];
    }
    if (view.at(3, 21, 26) === "Press Enter to Choose Well") return ["Press Enter to Choose Well", "\r"];
    if (view.at(3, 19, 27) === "Do youz wanna drill deeper?") {
      // Deeper once a game; each answer costs the door a fixed quarter second.
      const deeper = !this.wentDeeper && view.stats()[2] >= 5000;
      this.wentDeeper = true;
      return ["Do youz wanna drill deeper?", deeper ? "y" : "n"];
    }
    if (view.at(3, 18, 22) === "Buy Which Property >> ") {
      const lots = view.affordable(view.stats()[2]);
      return ["Buy Which Property >> ", (lots.length ? lots[lots.length - 1] : 0) + "\r"];
    }
    return null;
  }
  // Answers prompts until the door asks for another game.
  async play(moveCap = 400, timeout = 150000) {
    const ev = this.evaluate;
    const deadline = Date.now() + timeout;
    await skippingPauses(this.keys, async (skipper) => {
      while (Date.now() < deadline) {
        await sleep(20);
        if (await ev(`window.wroteSince(${this.mark}, "Would You Like To Play Another Game?")`)) return;
        const view = await Snapshot.take(ev);
        const found = this.answerFor(view);
        if (!found) continue;
        const [prompt, keys] = found;
        const fresh = await ev(`window.wroteSince(${this.mark}, ${JSON.stringify(prompt)})`);
        // A prompt drawn before the last answer counts again only if the door has
        // stayed silent since (the answer was lost).
        const lost = Date.now() - this.answeredAt > 5000 && (await ev("window.received()")) === this.receivedAtAnswer;
        if (!fresh && !lost) continue;
        if (this.moves >= moveCap) throw new Error(`no end after ${this.moves} answers; screen:\n${view.text()}`);
        this.mark = await ev("window.received()");
        await skipper.answer(keys);
        this.receivedAtAnswer = this.mark;
        this.answeredAt = Date.now();
        ++this.moves;
      }
      throw new Error(`game did not end in ${timeout / 1000} s; screen:\n` + (await ev("window.screenText()")));
    });
  }
}

async function main() {
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const url = "http://127.0.0.1:" + server.address().port + "/";
  const profile = fs.mkdtempSync(path.join(outDir, "profile-"));
  const chrome = spawn("chromium", ["--headless=new", "--no-sandbox", "--disable-gpu",
    "--no-first-run", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
    "--user-data-dir=" + profile, "--window-size=1000,720", "about:blank"],
    {stdio: ["ignore", "ignore", "pipe"]});
  let cdpPort = null, errText = "", screenText = null;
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
    screenText = () => evaluate("window.screenText()");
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
    const pressKey = async (key, code, keyCode, modifiers, text) => {
      await call("Input.dispatchKeyEvent", {type: "keyDown", key, code, windowsVirtualKeyCode: keyCode, modifiers, text});
      await call("Input.dispatchKeyEvent", {type: "keyUp", key, code, windowsVirtualKeyCode: keyCode, modifiers});
    };
    // The keys of a caller at the page's keyboard: Enter and Ctrl+letter as key
    // events, the rest typed.
    const keys = {
      ctrl: (letter) => pressKey(letter, "Key" + letter.toUpperCase(), letter.toUpperCase().charCodeAt(0), 2),
      typeNow: async (text) => {
        for (const ch of text) {
          if (ch === "\r") await enter(); else await call("Input.insertText", {text: ch});
          await sleep(10);
        }
      },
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
    // A whole game, then no to every question up to the thanks screen.
    const player = new FieldPlayer(evaluate, keys);
    await player.play();
    await shot("game-over", ["[ Game Summary ]", "\u2502", "\u2518", "Total Money To Date:",
                             "Play Another Game?"]);  // │ ┘
    console.log("game ended after " + player.moves + " answers" + (player.quit ? " (quit: no move left)" : ""));
    await skippingPauses(keys, async (skipper) => {
      const questions = ["Would You Like To Play Another Game?", "Would You Like To Play Make Up Days?",
                         "Would You Like To View The Scores?", "Would You Like To Leave The Sysop Feedback?"];
      let mark = player.mark;
      const end = Date.now() + 30000;
      while (Date.now() < end && !(await evaluate("window.wroteSince(0, 'Thanks for Playing')"))) {
        for (const q of questions) {
          if (await evaluate(`window.wroteSince(${mark}, ${JSON.stringify(q)})`)) {
            mark = await evaluate("window.received()");
            await skipper.answer("n");
            break;
          }
        }
        await sleep(50);
      }
    });
    await waitFor("Thanks for Playing");
    await shot("thanks", ["Thanks for Playing"]);
    console.log("ok");
  } catch (e) {
    if (screenText) console.error("the screen at the failure:\n" + (await screenText().catch(() => "(none)")));
    throw e;
  } finally {
    const gone = new Promise((r) => chrome.once("exit", r));
    chrome.kill();
    if (await Promise.race([gone.then(() => true), sleep(5000).then(() => false)]) === false) chrome.kill("SIGKILL");
    // Chromium's helpers may still be writing into the profile for a moment.
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
    server.close();
  }
}

main().then(() => process.exit(0), (e) => { console.error(String(e && e.stack || e)); process.exit(1); });
