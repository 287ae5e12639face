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
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, mkdirSync, writeFileSync } from "node:fs";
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

// The window through the shared desktop session (tests/support/desktop_session.sh): it starts the
// display and the program, waits for the page, and runs the probe through the inspector.
function inWindow() {
  const bin = process.env.QARVO_DESKTOP_BIN ?? join(root, "build/native/src/qarvo-converter");
  if (!existsSync(bin)) return { skipped: "the program is not built" };
  const run = spawnSync("bash", [join(root, "tests/support/desktop_session.sh"), "run", "sh", "-c",
    'exec "$0" --experimental-websocket "$1" "$INSPECT_PORT" "$2"',
    process.execPath, join(root, "tests/desktop/inspect.mjs"), body],
  { env: { ...process.env, INSPECT_TIMEOUT_MS: "600000" }, encoding: "utf8", maxBuffer: 1 << 26 });
  if (run.status !== 0) throw new Error(`the window could not be measured: ${run.stderr.trim().split("\n").slice(-3).join(" / ")}`);
  const answer = JSON.parse(run.stdout.trim().split("\n").pop());
  if (answer.thrown) throw new Error(answer.thrown);
  return answer.value;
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
