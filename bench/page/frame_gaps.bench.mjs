// The page painting through a big file conversion in Chromium: every frame from the click on
// "Convert & save" to the download, for the 5 MB office document of bench/desktop (make_docx.mjs).
// Reports the largest gap between two painted frames and where it fell (during the conversion, or
// between its last progress and the download), over ROUNDS conversions of the same file in one
// page, the first one cold. Goal: no gap over 100 ms.
// Usage: node bench/page/frame_gaps.bench.mjs [rounds] (default 3); FRAME_GAPS_OUT=<dir> serves
// another build of the page, FRAME_GAPS_DETAIL=1 lists every gap over 50 ms.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join, resolve } from "node:path";
import { launchBrowser } from "../../tests/e2e/browser.mjs";
import { serveOut } from "../../tests/e2e/server.mjs";

const root = resolve(import.meta.dirname, "../..");
const rounds = Number(process.argv[2] ?? 3);
const goal = 100;
const outDir = join(root, "build/bench-page");
const docx = join(outDir, "big.docx");

mkdirSync(outDir, { recursive: true });
if (!existsSync(docx)) execFileSync("node", [join(root, "bench/desktop/make_docx.mjs"), docx]);

// Samples every frame from the moment it is installed until `window.__stopFrames` is set, and
// marks the last frame in which the bar was below 100 (the conversion's end as the user sees it).
const sampler = () => {
  window.__frames = [];
  window.__stopFrames = false;
  const sample = (time) => {
    const bar = document.querySelector("progress");
    window.__frames.push({ time, value: bar ? bar.value : null });
    if (!window.__stopFrames) requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
};

function summary(frames, clicked, downloaded) {
  const inRange = frames.filter((f) => f.time >= clicked - 20 && f.time <= downloaded + 20);
  let worst = { gap: 0, at: 0, phase: "" };
  const lastConverting = inRange.findLastIndex((f) => f.value !== null && f.value < 100);
  for (let i = 1; i < inRange.length; i++) {
    const gap = inRange[i].time - inRange[i - 1].time;
    if (gap > worst.gap)
      worst = { gap, at: inRange[i - 1].time - clicked, phase: i <= lastConverting ? "conversion" : "end" };
  }
  const long = [];
  for (let i = 1; i < inRange.length; i++) {
    const gap = inRange[i].time - inRange[i - 1].time;
    if (gap > 50) long.push(`${gap.toFixed(0)}@${(inRange[i - 1].time - clicked).toFixed(0)}(${inRange[i - 1].value})`);
  }
  return { frames: inRange.length, total: downloaded - clicked, ...worst, long };
}

const server = await serveOut(process.env.FRAME_GAPS_OUT || undefined);
const browser = await launchBrowser();
const results = [];
try {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/`);
  await page.waitForFunction(() => {
    const r = document.getElementById("root");
    return r && Object.keys(r).some((k) => k.startsWith("__reactContainer"));
  });
  await page.getByRole("tab", { name: "File converter" }).click();
  await page.locator('input[type="file"]').setInputFiles(docx);
  await page.waitForFunction(() => document.querySelector(".dropzone strong")?.textContent === "big.docx");
  for (let round = 0; round < rounds; round++) {
    await page.evaluate(sampler);
    const downloaded = page.waitForEvent("download", { timeout: 300_000 });
    const clicked = await page.evaluate(() => {
      document.querySelector(".primary-button").click();
      return performance.now();
    });
    await downloaded;
    const at = await page.evaluate(() => performance.now());
    await page.waitForFunction(() => document.querySelector(".message").textContent.startsWith("Converted"));
    const frames = await page.evaluate(() => ((window.__stopFrames = true), window.__frames));
    results.push({ round, ...summary(frames, clicked, at) });
  }
} finally {
  await browser.close();
  await server.close();
}

const load = loadavg().map((l) => l.toFixed(1)).join(" ");
console.log(`load average ${load}`);
for (const r of results) {
  console.log(
    `round ${r.round + 1}${r.round === 0 ? " (cold)" : ""}: click to download ${r.total.toFixed(0)} ms, ` +
      `${r.frames} frames, largest gap ${r.gap.toFixed(0)} ms at ${r.at.toFixed(0)} ms (${r.phase}); goal: none over ${goal} ms` +
      (process.env.FRAME_GAPS_DETAIL ? `\n  gaps over 50 ms: ${r.long.join(" ")}` : ""),
  );
}
writeFileSync(join(outDir, "frame_gaps.json"), JSON.stringify({ load, goal, results }, null, 2));
