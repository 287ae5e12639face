// The built page (out/) in Debian's Chromium, served on localhost under the desktop window's
// security policy.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { partsOf, presentation, wordDocument, workbook } from "./officeFiles.mjs";
import { browserSession } from "./session.mjs";

const SCREENSHOTS = resolve(import.meta.dirname, "../../build/screenshots");

const session = browserSession();
const openPage = (options) => session.openPage(options);
mkdirSync(SCREENSHOTS, { recursive: true });

const outputOf = (page) => page.locator("#unicode-text").inputValue();
const messageOf = (page) => page.locator(".message").textContent();

describe("text mode", () => {
  it("ships the first view prerendered, then converts as the user types", async () => {
    const html = await (await fetch(`${session.server.url}/`)).text();
    assert.match(html, /class="font-row selected" aria-pressed="true"/);
    assert.match(html, /14 legacy fonts supported/);
    assert.match(html, /role="status"/);

    const { page, problems } = await openPage();
    await page.locator("#legacy-text").pressSequentially("ud hello");
    assert.equal(await outputOf(page), session.engine.convertText("ud hello", "knu"));
    assert.notEqual(await outputOf(page), "ud hello");
    assert.equal(await page.locator(".editor-footer span").first().textContent(), "8 characters");

    await page.selectOption("#source-font", "zawgyi");
    assert.equal(await outputOf(page), session.engine.convertText("ud hello", "zawgyi"));
    assert.match(await page.locator("#unicode-text").getAttribute("style"), /Velmarith 1\.2/);
    await page.getByRole("button", { name: "Sawmu" }).click();
    assert.equal(await outputOf(page), session.engine.convertText("ud hello", "sawmu"));
    assert.equal(await page.locator(".window-title span").textContent(), "Sawmu to Unicode");

    // Both output families load from the page's own files.
    const fonts = await page.evaluate(async () => {
      await Promise.all([document.fonts.load('24px "Velmarith 1.2"'), document.fonts.load('24px "KarenKBC Unicode"')]);
      return [document.fonts.check('24px "Velmarith 1.2"'), document.fonts.check('24px "KarenKBC Unicode"')];
    });
    assert.deepEqual(fonts, [true, true]);

    await page.screenshot({ path: join(SCREENSHOTS, "text-mode.png") });
    assert.deepEqual(problems, []);
    await page.close();
  });

  it("copies the Unicode text to the clipboard", async () => {
    await session.browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: session.server.url });
    const { page } = await openPage();
    await page.locator("#legacy-text").fill("V u d");
    await page.getByRole("button", { name: "Copy Unicode" }).click();
    await page.waitForFunction(() => document.querySelector(".message").textContent !== "");
    assert.equal(await messageOf(page), "Unicode text copied.");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), session.engine.convertText("V u d", "knu"));
    await page.close();
  });

  it("saves the text as a UTF-8 download named qarvo-unicode.txt", async () => {
    const { page } = await openPage();
    await page.locator("#legacy-text").fill("ud 😀");
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Save .txt…" }).click(),
    ]);
    assert.equal(download.suggestedFilename(), "qarvo-unicode.txt");
    const saved = readFileSync(await download.path());
    assert.equal(saved.toString("utf8"), session.engine.convertText("ud 😀", "knu"));
    assert.notEqual(saved[0], 0xef); // no byte-order mark
    assert.equal(await messageOf(page), "Unicode text saved.");
    await page.close();
  });
});

describe("file mode", () => {
  it("converts a Word document part by part and downloads the result", async () => {
    const { page, problems, requests } = await openPage();
    await page.getByRole("tab", { name: "File converter" }).click();
    assert.ok(!requests.some((p) => p.includes("qarvo_files")), "files module loaded before use");

    // Big enough parts that each step outlasts a frame, so the bar is seen between parts.
    const legacy = "\u1000\u1064 ";
    const texts = ["body", "one", "two", "three", "four"].map((w) => `${w} ${legacy.repeat(40000)}`);
    await page.selectOption("#source-font", "zawgyi");
    await page.locator('input[type="file"]').setInputFiles({
      name: "report.docx",
      mimeType: "application/octet-stream",
      buffer: wordDocument(texts),
    });
    await page.waitForFunction(() => document.querySelector(".dropzone strong").textContent === "report.docx");
    assert.match(await page.locator(".dropzone span").last().textContent(), /^\d+\.\d KB · Ready to convert from Zawgyi$/);

    await page.evaluate(() => {
      window.__painted = [];
      const sample = () => {
        const bar = document.querySelector("progress");
        if (bar && window.__painted.at(-1) !== bar.value) window.__painted.push(bar.value);
        if (window.__painted.at(-1) !== 100) requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Convert & save" }).click(),
    ]);
    assert.equal(download.suggestedFilename(), "report-unicode.docx");
    await page.waitForFunction(() => document.querySelector(".message").textContent !== "");
    assert.equal(await messageOf(page), "Converted and saved report-unicode.docx");
    assert.equal(await page.locator("progress").evaluate((bar) => bar.value), 100);

    const painted = await page.evaluate(() => window.__painted);
    assert.ok(painted.length >= 3, `progress painted only at ${painted}`);
    assert.deepEqual(painted, [...painted].sort((a, b) => a - b));

    const parts = partsOf(readFileSync(await download.path()));
    const expected = session.engine.convertText(texts[0], "zawgyi");
    assert.ok(parts["word/document.xml"].includes(expected), "body text not converted");
    assert.ok(parts["word/header4.xml"].includes(session.engine.convertText(texts[4], "zawgyi")));
    assert.match(parts["word/document.xml"], /Velmarith 1\.2/);

    await page.screenshot({ path: join(SCREENSHOTS, "file-mode.png") });
    assert.deepEqual(problems, []);
    await page.close();
  });

  // What reaches the user: the derived name, and the converted text inside the saved file.
  const TEXT = "\u1000\u1064 ok";
  for (const [name, bytes, savedText] of [
    ["slides.pptx", presentation(TEXT), (saved) => partsOf(saved)["ppt/slides/slide1.xml"]],
    ["book.xlsx", workbook(TEXT), (saved) => partsOf(saved)["xl/sharedStrings.xml"]],
    ["notes.txt", Buffer.from(TEXT), (saved) => saved.toString("utf8")],
  ]) {
    it(`converts ${name} and downloads it under its derived name`, async () => {
      const { page } = await openPage();
      await page.getByRole("tab", { name: "File converter" }).click();
      await page.selectOption("#source-font", "zawgyi");
      await page.locator('input[type="file"]').setInputFiles({ name, mimeType: "application/octet-stream", buffer: bytes });
      await page.waitForFunction((n) => document.querySelector(".dropzone strong").textContent === n, name);
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.getByRole("button", { name: "Convert & save" }).click(),
      ]);
      const derived = name.replace(".", "-unicode.");
      assert.equal(download.suggestedFilename(), derived);
      assert.ok(savedText(readFileSync(await download.path())).includes(session.engine.convertText(TEXT, "zawgyi")));
      await page.waitForFunction(() => document.querySelector(".message").textContent !== "");
      assert.equal(await messageOf(page), `Converted and saved ${derived}`);
      await page.close();
    });
  }

  it("refuses a file it cannot convert, in the error colour", async () => {
    const { page } = await openPage();
    await page.getByRole("tab", { name: "File converter" }).click();
    for (const [name, buffer] of [["notes.pdf", Buffer.from("x")], ["empty.txt", Buffer.alloc(0)]]) {
      await page.locator('input[type="file"]').setInputFiles({ name, mimeType: "text/plain", buffer });
      await page.waitForSelector('.message[role="alert"]');
      const alert = page.locator(".message");
      assert.notEqual(await alert.textContent(), "");
      assert.equal(await alert.evaluate((e) => getComputedStyle(e).color), "rgb(192, 57, 43)");
      assert.equal(await page.locator(".dropzone strong").textContent(), "Drop a file here, or browse");
    }
    await page.close();
  });
});

describe("dropping files", () => {
  // A real drag from outside the page, as the browser delivers one.
  async function dropFiles(page, cdp, files) {
    const box = await page.locator(".dropzone").boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files, dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"]) {
      await cdp.send("Input.dispatchDragEvent", { type, ...at, data });
    }
  }

  it("takes the first dropped file, and ignores drops while a conversion waits for the host", async () => {
    const dir = mkdtempSync(join(tmpdir(), "qarvo-drop-"));
    const [first, second] = ["first.txt", "second.txt"].map((name) => join(dir, name));
    writeFileSync(first, "ud");
    writeFileSync(second, "V u d");
    const page = await session.browser.context.newPage();
    // A desktop host whose save dialog never answers keeps the conversion running.
    await page.addInitScript(() => {
      Object.defineProperty(window, "__QARVO_DESKTOP__", { value: true });
      window.__commands = [];
      window.__qarvoBridge = {
        invoke: (cmd, args) => (window.__commands.push([cmd, args]), new Promise(() => {})),
      };
    });
    await page.goto(`${session.server.url}/`);
    await page.getByRole("tab", { name: "File converter" }).click();
    const cdp = await session.browser.context.newCDPSession(page);
    const chosen = () => page.locator(".dropzone strong").textContent();

    await dropFiles(page, cdp, [first, second]);
    await page.waitForFunction(() => document.querySelector(".dropzone strong").textContent === "first.txt");
    await page.getByRole("button", { name: "Convert & save" }).click();
    await page.waitForFunction(() => window.__commands.length > 0);
    assert.equal(await page.locator(".primary-button").textContent(), "Converting… 100% ↓");
    assert.deepEqual(await page.evaluate(() => window.__commands), [
      ["plugin:dialog|save", { options: { defaultPath: "first-unicode.txt", filters: [{ name: "TXT", extensions: ["txt"] }] } }],
    ]);

    await dropFiles(page, cdp, [second]);
    await page.waitForTimeout(200);
    assert.equal(await chosen(), "first.txt");
    assert.equal(new URL(page.url()).pathname, "/");
    await page.close();
    rmSync(dir, { recursive: true, force: true });
  });
});

describe("layout", () => {
  const style = (page, selector, property) =>
    page.locator(selector).first().evaluate((e, p) => getComputedStyle(e)[p], property);

  it("hides the conversion hint at 1100 pixels and narrower", async () => {
    const { page } = await openPage({ width: 1101 });
    assert.notEqual(await style(page, ".conversion-hint", "display"), "none");
    await page.setViewportSize({ width: 1100, height: 800 });
    assert.equal(await style(page, ".conversion-hint", "display"), "none");
    await page.close();
  });

  it("lays the formats out in two columns at 850 pixels", async () => {
    const { page } = await openPage({ width: 851 });
    await page.getByRole("tab", { name: "File converter" }).click();
    const columns = async () => (await style(page, ".file-formats", "gridTemplateColumns")).split(" ").length;
    assert.equal(await columns(), 4);
    await page.setViewportSize({ width: 850, height: 800 });
    assert.equal(await columns(), 2);
    await page.close();
  });

  it("turns the sidebar into a strip of rows and stacks the editors at 760 pixels", async () => {
    const { page } = await openPage({ width: 760 });
    assert.equal(await style(page, ".sidebar", "position"), "static");
    assert.equal(await style(page, ".font-list", "flexDirection"), "row");
    assert.equal(await style(page, ".sidebar-title", "display"), "none");
    const sidebar = await page.locator(".sidebar").boundingBox();
    const topbar = await page.locator(".topbar").boundingBox();
    assert.ok(sidebar.y + sidebar.height <= topbar.y + 1, "sidebar strip is not above the top bar");
    assert.equal((await style(page, ".editors", "gridTemplateColumns")).split(" ").length, 1);
    await page.screenshot({ path: join(SCREENSHOTS, "narrow.png") });
    await page.close();
  });

  for (const height of [640, 700, 800]) {
    it(`keeps the sidebar title as high as the top bar in a window ${height} pixels high`, async () => {
      const { page } = await openPage({ height });
      const title = await page.locator(".sidebar-title").boundingBox();
      const topbar = await page.locator(".topbar").boundingBox();
      const logo = await page.locator(".sidebar-title img").boundingBox();
      assert.equal(title.height, 65);
      assert.equal(title.y + title.height, topbar.y + topbar.height);
      assert.equal(logo.y, (65 - 38) / 2);
      await page.close();
    });
  }

  it("breaks a long file name inside words instead of overflowing", async () => {
    const { page } = await openPage({ width: 900 });
    await page.getByRole("tab", { name: "File converter" }).click();
    await page.locator('input[type="file"]').setInputFiles({
      name: `${"x".repeat(300)}.txt`,
      mimeType: "text/plain",
      buffer: Buffer.from("abc"),
    });
    await page.waitForFunction(() => document.querySelector(".dropzone strong").textContent.length > 100);
    const zone = await page.locator(".dropzone").boundingBox();
    const name = await page.locator(".dropzone strong").boundingBox();
    assert.ok(name.x + name.width <= zone.x + zone.width, "the name overflows the drop zone");
    await page.close();
  });
});

describe("other documents", () => {
  it("serves the not-found page with its own styles under the policy", async () => {
    const page = await session.browser.context.newPage();
    const problems = [];
    page.on("console", (m) => m.type() === "error" && problems.push(m.text()));
    const response = await page.goto(`${session.server.url}/no-such-page`);
    assert.equal(response.status(), 404);
    assert.equal(await page.title(), "Qarvo — Unicode Converter");
    assert.equal(await page.locator("h1").textContent(), "404");
    assert.equal(await page.locator("h2").textContent(), "This page could not be found.");
    // White, not the converter's tint: the inline style was admitted by its nonce.
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgb(255, 255, 255)");
    assert.equal(await page.locator("h1").evaluate((e) => getComputedStyle(e).borderRightWidth), "1px");
    assert.deepEqual(problems.filter((p) => !p.includes("404")), []);
    await page.close();
  });

  it("serves the favicon under its linked address", async () => {
    const response = await fetch(`${session.server.url}/favicon.ico?favicon.117ezoe8m31dk.ico`);
    const bytes = Buffer.from(await response.arrayBuffer());
    assert.equal(response.status, 200);
    assert.deepEqual([...bytes.subarray(0, 6)], [0, 0, 1, 0, 3, 0]); // an icon with three images
  });
});
