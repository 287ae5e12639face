// Start-up in Chromium: the prerendered first view is usable before the page module has taken
// it over, and a module that cannot be loaded is reported to the user.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { browserSession, tookOver, waitForTakeOver } from "./session.mjs";

const session = browserSession();
const ENGINE_BINARY = "**/wasm/qarvo_engine.wasm.js";
const FILES_BINARY = "**/wasm/qarvo_files.wasm.js";
const ENGINE_UNAVAILABLE = "The converter could not start. Please restart Qarvo Converter.";
const FILES_UNAVAILABLE = "The file converter could not be loaded. Please choose the file again.";

// Ways a module's load can fail, as the route that makes it fail.
const BROKEN_LOADS = [
  ["cannot be fetched", (route) => route.abort()],
  ["is missing", (route) => route.fulfill({ status: 404, contentType: "text/html", body: "not found" })],
  ["is not WebAssembly", (route) => route.fulfill({ contentType: "text/javascript", body: 'export default "AAAA";' })],
];

const counts = (page) => page.locator(".editor-footer span:first-child").allTextContents();
const message = (page) => page.locator(".message");

describe("text entered before the page takes over", () => {
  for (const [how, enter] of [
    ["typed", (page, text) => page.locator("#legacy-text").pressSequentially(text)],
    ["pasted", async (page, text) => (await page.locator("#legacy-text").focus(), page.keyboard.insertText(text))],
  ]) {
    it(`converts text ${how} while the engine was still loading, at once`, async () => {
      let release;
      const engineHeld = new Promise((resolve) => (release = resolve));
      const { page, problems } = await session.openPage({
        takeOver: false,
        prepare: (p) => p.route(ENGINE_BINARY, async (route) => (await engineHeld, route.continue())),
      });
      const text = "ud hello\nV u d";
      await enter(page, text);
      assert.equal(await tookOver(page), false, "the engine arrived before the text was entered");
      release();
      await waitForTakeOver(page);

      const expected = session.engine.convertText(text, "knu");
      await page.waitForFunction((want) => document.getElementById("unicode-text").value === want, expected);
      assert.equal(await page.locator("#legacy-text").inputValue(), text);
      assert.deepEqual(await counts(page), [`${text.length} characters`, `${[...expected].length} characters`]);
      for (const name of ["Clear", "Save .txt…", "Copy Unicode"]) {
        assert.equal(await page.getByRole("button", { name }).isEnabled(), true, `${name} stays disabled`);
      }
      // Typing goes on from the text the user had, caret and all.
      await page.keyboard.type("!");
      assert.equal(await page.locator("#unicode-text").inputValue(), session.engine.convertText(`${text}!`, "knu"));
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("a module that cannot be loaded", () => {
  for (const [how, breakLoad] of BROKEN_LOADS) {
    it(`says the converter could not start when the engine ${how}, and nothing responds`, async () => {
      const { page } = await session.openPage({ takeOver: false, prepare: (p) => p.route(ENGINE_BINARY, breakLoad) });
      await page.waitForSelector('.message[role="alert"]');
      assert.equal(await message(page).textContent(), ENGINE_UNAVAILABLE);
      assert.equal(await message(page).evaluate((e) => getComputedStyle(e).color), "rgb(192, 57, 43)");
      const live = await page.evaluate(
        () => document.querySelectorAll("#root button:enabled, #root input:enabled, #root select:enabled").length,
      );
      assert.equal(live, 0, "controls still look usable");
      assert.equal(await page.locator("#legacy-text").evaluate((box) => box.readOnly), true);
      await page.close();
    });

    it(`says so in plain words when the files module ${how}, and the next choice loads it`, async () => {
      const { page } = await session.openPage({ prepare: (p) => p.route(FILES_BINARY, breakLoad) });
      await page.getByRole("tab", { name: "File converter" }).click();
      const choose = () =>
        page.locator('input[type="file"]').setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("ud") });
      await choose();
      await page.waitForSelector('.message[role="alert"]');
      assert.equal(await message(page).textContent(), FILES_UNAVAILABLE);
      assert.equal(await page.locator(".dropzone strong").textContent(), "Drop a file here, or browse");

      await page.unroute(FILES_BINARY);
      await choose();
      await page.waitForFunction(() => document.querySelector(".dropzone strong").textContent === "notes.txt");
      assert.equal(await message(page).textContent(), "");
      await page.close();
    });
  }
});
