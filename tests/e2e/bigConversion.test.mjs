// A big Word document converting in Chromium: the page goes on painting while the one big part
// converts (the bar moves within it), a click on the other tab shows that tab at once, and the
// text converter works, all while the conversion still runs; a second conversion in the same page
// gives the same file. The frame gaps are printed, not checked: their bound is a benchmark's
// (bench/page/frame_gaps.bench.mjs).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";
import { zipSync, strToU8 } from "fflate";
import { rng } from "../../bench/seeded_random.mjs";
import { partsOf } from "./officeFiles.mjs";
import { browserSession } from "./session.mjs";

const session = browserSession();
const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Some 20 MB of short runs with properties of their own, as office programs write them.
function bigDocument() {
  const next = rng(3);
  const word = () =>
    Array.from({ length: 2 + Math.floor(next() * 6) }, () => String.fromCharCode(97 + Math.floor(next() * 26))).join("");
  const body = [];
  for (let p = 0; p < 15000; p++) {
    body.push(`<w:p w:rsidR="00A1${1000 + Math.floor(next() * 9000)}"><w:pPr><w:spacing w:after="120"/></w:pPr>`);
    for (let r = 0; r < 8; r++) {
      body.push(
        `<w:r><w:rPr><w:rFonts w:ascii="Win Innwa" w:hAnsi="Win Innwa"/><w:sz w:val="${20 + Math.floor(next() * 8)}"/>` +
          `<w:lang w:val="en-US"/></w:rPr><w:t xml:space="preserve">${word()} ${word()} </w:t></w:r>`,
      );
    }
    body.push("</w:p>");
  }
  const document = `<w:document xmlns:w="${W}"><w:body>${body.join("")}</w:body></w:document>`;
  return zipSync({ "[Content_Types].xml": strToU8("<Types/>"), "word/document.xml": strToU8(document) }, { level: 6 });
}

describe("a big conversion", () => {
  it("leaves the page painting and its tabs and text converter working", async () => {
    const bytes = bigDocument();
    assert.ok(bytes.length <= 5242880, `${bytes.length} bytes`);
    const { page, problems } = await session.openPage();
    await page.getByRole("tab", { name: "File converter" }).click();
    await page.locator('input[type="file"]').setInputFiles({ name: "big.docx", mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
    await page.waitForFunction(() => document.querySelector(".dropzone strong")?.textContent === "big.docx");

    // Every frame while the conversion runs (the source font is disabled exactly then), with the
    // bar's value when the file panel shows it.
    await page.evaluate(() => {
      window.__frames = [];
      const sample = (time) => {
        const running = document.querySelector("#source-font").disabled;
        const bar = document.querySelector("progress");
        if (running) window.__frames.push({ time, value: bar ? bar.value : null });
        if (running || window.__frames.length === 0) requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    const downloaded = page.waitForEvent("download", { timeout: 120_000 });
    await page.getByRole("button", { name: "Convert & save" }).click();

    // Within the one part, several values of the bar are painted.
    await page.waitForFunction(
      () => new Set(window.__frames.map((f) => f.value).filter((v) => v > 10 && v < 85)).size >= 3,
      null,
      { timeout: 120_000 },
    );
    // How long the click takes to show the other panel in a painted frame: printed, not checked.
    await page.evaluate(() => {
      document.querySelector("#text-tab").addEventListener(
        "click",
        () => {
          const clicked = performance.now();
          const look = () => {
            if (document.querySelector("#legacy-text")) window.__tabShown = performance.now() - clicked;
            else requestAnimationFrame(look);
          };
          requestAnimationFrame(look);
        },
        { once: true },
      );
    });
    await page.getByRole("tab", { name: "Text converter" }).click();
    await page.locator("#legacy-text").waitFor();
    await page.locator("#legacy-text").fill("ud hello");
    assert.equal(await page.locator("#unicode-text").inputValue(), session.engine.convertText("ud hello", "knu"));
    assert.equal(await page.locator("#source-font").isDisabled(), true, "the conversion ended before the tab was used");
    const framesBeforeEnd = await page.evaluate(() => window.__frames.length);

    const download = await downloaded;
    await page.waitForFunction(() => document.querySelector(".message").textContent !== "");
    assert.equal(await page.locator(".message").textContent(), "Converted and saved big-unicode.docx");
    const parts = partsOf(readFileSync(await download.path()));
    assert.match(parts["word/document.xml"], /KarenKBC Unicode|Velmarith 1\.2/);

    const frames = await page.evaluate(() => window.__frames);
    assert.ok(frames.length > framesBeforeEnd, "frames went on after the tab click");
    const gaps = frames.slice(1).map((f, i) => f.time - frames[i].time);
    const tabShown = await page.evaluate(() => window.__tabShown);
    const worst = gaps.indexOf(Math.max(...gaps));
    console.log(
      `big conversion: ${frames.length} frames over ${(frames.at(-1).time - frames[0].time).toFixed(0)} ms, ` +
        `largest gap ${Math.max(...gaps).toFixed(0)} ms, frame ${worst + 1} of ${frames.length}, bar ` +
        `${frames[worst].value} -> ${frames[worst + 1].value} (goal: none over 100 ms); ` +
        `tab click to the other panel painted ${tabShown?.toFixed(0)} ms (goal: within 200 ms)`,
    );

    // Again in the same page: the worker is new, the compiled module is the first one's.
    await page.getByRole("tab", { name: "File converter" }).click();
    const again = page.waitForEvent("download", { timeout: 120_000 });
    await page.getByRole("button", { name: "Convert & save" }).click();
    const second = readFileSync(await (await again).path());
    assert.deepEqual(partsOf(second), parts, "the second conversion gives the same file");
    assert.deepEqual(problems, []);
    await page.close();
  });
});
