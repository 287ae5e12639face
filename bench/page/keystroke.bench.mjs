// Typing at the end of a long legacy text: the time from a keystroke to the first frame painted
// after it, in the page and in bare text boxes of the same size (keystroke_probe.js), at 200,000
// characters, in Chromium and in the real window (Xvfb, page script through WebKit's remote
// inspector). Goal: the page within 1.2 times the bare boxes. Page and bare boxes take turns for
// ROUNDS rounds of KEYS keystrokes each. The times are medians over all keystrokes, with the
// quartiles beside them. The machine's own speed moves by up to half as much again from one
// stretch of seconds to the next (a fixed loop of arithmetic took 117 ms, then 170 ms), which the
// medians of the two sides feel apart; the ratio is the median, over the rounds, of each round's
// page median to the bare median of the same round, which shares its moment.
// Usage: node bench/page/keystroke.bench.mjs [keys] [rounds] (default 3 and 16).
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchBrowser } from "../../tests/e2e/browser.mjs";
import { serveOut } from "../../tests/e2e/server.mjs";

const root = resolve(import.meta.dirname, "../..");
const keys = Number(process.argv[2] ?? 3);
const rounds = Number(process.argv[3] ?? 16);
const length = 200000;
const goal = 1.2;
const probe = readFileSync(join(import.meta.dirname, "keystroke_probe.js"), "utf8");
const body = `globalThis.__keystroke = ${JSON.stringify({ length, keys, rounds })};\n${probe}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function inChromium() {
  const server = await serveOut();
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1250, height: 900 });
    await page.goto(`${server.url}/`);
    await page.waitForFunction(() => {
      const r = document.getElementById("root");
      return r && Object.keys(r).some((k) => k.startsWith("__reactContainer"));
    });
    return await page.evaluate(`(async () => { ${body} })()`);
  } finally {
    await browser.close();
    await server.close();
  }
}

const freePort = () =>
  new Promise((done) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
  });

function inspect(port, script, timeout = 600000) {
  const out = execFileSync(process.execPath,
    ["--experimental-websocket", join(root, "tests/desktop/inspect.mjs"), String(port), script],
    { env: { ...process.env, INSPECT_TIMEOUT_MS: String(timeout) }, encoding: "utf8" });
  return JSON.parse(out);
}

async function inWindow() {
  const bin = process.env.QARVO_DESKTOP_BIN ?? join(root, "build/native/src/qarvo-converter");
  if (!existsSync(bin)) return { skipped: "the program is not built" };
  const work = mkdtempSync(join(tmpdir(), "qarvo-keystroke-"));
  const children = [];
  try {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
      { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    children.push(xvfb);
    const display = await new Promise((done) => xvfb.stdio[3].once("data", (d) => done(String(d).trim())));
    for (let i = 0; i < 50; i++) {
      try {
        execFileSync("xdpyinfo", [], { env: { ...process.env, DISPLAY: `:${display}` }, stdio: "ignore" });
        break;
      } catch {
        await sleep(100);
      }
    }
    const port = await freePort();
    const home = join(work, "home");
    const runtime = join(work, "runtime");
    mkdirSync(home);
    mkdirSync(runtime, { mode: 0o700 });
    const app = spawn(bin, [], {
      cwd: work, stdio: ["ignore", "ignore", "pipe"],
      env: { ...process.env, DISPLAY: `:${display}`, HOME: home, XDG_RUNTIME_DIR: runtime,
             WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
    });
    children.push(app);
    let errors = "";
    app.stderr.on("data", (d) => {
      if (process.env.QARVO_BENCH_VERBOSE) process.stderr.write(d);
      errors = (errors + d).slice(-4000);
    });
    let ended = null;
    app.on("exit", (code, signal) => { ended = signal ?? `exit ${code}`; });
    const why = () => `${ended}: ${errors.split("\n").filter((l) => l.trim() && !l.includes("inspector resource")).slice(-3).join(" / ")}`;
    // WebKit's inspector server takes the program down when a client connects before the page
    // has a window to be inspected in (seen on a loaded machine), so nothing connects before the
    // window shows.
    let shown = false;
    for (let i = 0; i < 1200 && !shown && !ended; i++) {
      try {
        execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Qarvo Converter$"],
          { env: { ...process.env, DISPLAY: `:${display}` }, stdio: "ignore" });
        shown = true;
      } catch {
        await sleep(100);
      }
    }
    const ready = 'const r = document.getElementById("root"); return Boolean(r && Object.keys(r).some((k) => k.startsWith("__reactContainer")));';
    let up = false;
    for (let i = 0; i < 240 && shown && !up && !ended; i++) {
      await sleep(500);
      try {
        up = inspect(port, ready, 5000).value === true;
      } catch { /* not up yet */ }
    }
    if (ended) throw new Error(`the window ended before it could be measured (${why()})`);
    if (!up) throw new Error("the window did not start within two minutes");
    const answer = inspect(port, body);
    if (answer.thrown) throw new Error(answer.thrown);
    return answer.value;
  } finally {
    for (const c of children.reverse()) c.kill();
    await sleep(300);
    rmSync(work, { recursive: true, force: true });
  }
}

const quantile = (xs, q) => {
  const sorted = [...xs].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const spread = (xs, digits = 0) =>
  `${quantile(xs, 0.25).toFixed(digits)}–${quantile(xs, 0.75).toFixed(digits)}`;
// Each round's page median over the bare median of the same round.
const roundRatios = ({ page, bare, keys: perRound }) =>
  Array.from({ length: page.length / perRound }, (_, i) => {
    const round = (xs) => quantile(xs.slice(i * perRound, (i + 1) * perRound), 0.5);
    return round(page) / round(bare);
  });

const rows = [];
const only = process.env.QARVO_KEYSTROKE_ONLY;  // "Chromium" or "window" to run one of them
for (const [where, run] of [["Chromium", inChromium], ["window", inWindow]]) {
  if (only && only !== where) continue;
  const r = await run();
  if (r.skipped) {
    console.log(`${where}: skipped, ${r.skipped}`);
    continue;
  }
  if (!r.ok) throw new Error(`${where}: the page did not convert the typed text`);
  const [page, bare] = [quantile(r.page, 0.5), quantile(r.bare, 0.5)];
  const ratios = roundRatios(r);
  const ratio = quantile(ratios, 0.5);
  rows.push({ where, characters: r.length, keystrokes: r.page.length, "page ms": page.toFixed(1),
              "page quartiles": spread(r.page), "bare ms": bare.toFixed(1), "bare quartiles": spread(r.bare),
              "script ms, page/bare": `${quantile(r.pageScript, 0.5).toFixed(1)}/${quantile(r.bareScript, 0.5).toFixed(1)}`,
              ratio: ratio.toFixed(2), "ratio quartiles": spread(ratios, 2), goal: `<= ${goal}`, met: ratio <= goal ? "yes" : "no" });
  if (process.env.QARVO_BENCH_VERBOSE) console.log(where, r.page.map(Math.round), r.bare.map(Math.round));
}
console.table(rows);
const figures = join(root, "build", "bench-page");
mkdirSync(figures, { recursive: true });
writeFileSync(join(figures, "keystroke.json"), JSON.stringify(rows, null, 2));
