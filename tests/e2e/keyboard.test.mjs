// Keyboard use in Chromium: one Tab stop per action, a visible focus ring on every stop, and
// focus that stays in the page when an action disables the control that held it.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { browserSession } from "./session.mjs";

const session = browserSession();

async function fileChosen(page) {
  await page.getByRole("tab", { name: "File converter" }).click();
  await page.locator('input[type="file"]').setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("ud") });
  await page.waitForFunction(() => document.querySelector(".dropzone strong").textContent === "notes.txt");
}

// What holds the focus, and whether a ring shows it (the filter box draws its ring around the
// search field instead of the input).
const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    const ringed = element.closest(".font-search") ?? element;
    const ring = getComputedStyle(ringed);
    const box = element.getBoundingClientRect();
    return {
      what: element === document.body ? "body" : `${element.localName}#${element.id}.${element.className}:${element.textContent.trim().slice(0, 20)}`,
      inPage: element !== document.body && document.getElementById("root").contains(element),
      fileInput: element.matches('input[type="file"]'),
      ring: ring.outlineStyle !== "none" && parseFloat(ring.outlineWidth) > 0,
      visible: box.width > 2 && box.height > 2,
    };
  });

describe("keyboard", () => {
  for (const mode of ["Text converter", "File converter"]) {
    it(`every Tab stop in the ${mode.toLowerCase()} is a visible control with a focus ring`, async () => {
      const { page } = await session.openPage();
      if (mode === "File converter") await fileChosen(page);
      else await page.locator("#legacy-text").fill("ud");
      await page.getByLabel("Filter fonts").focus();
      const stops = [];
      for (let i = 0; i < 40; i++) {
        const stop = await focused(page);
        if (!stop.inPage || stops.some((s) => s.what === stop.what)) break;
        stops.push(stop);
        await page.keyboard.press("Tab");
      }
      assert.ok(stops.length >= 20, `only ${stops.map((s) => s.what)}`);
      for (const stop of stops) {
        assert.equal(stop.fileInput, false, "the hidden file input is a Tab stop");
        assert.ok(stop.visible && stop.ring, `no visible focus on ${stop.what}`);
      }
      await page.close();
    });
  }

  it("the file panel shows assistive technology one button per action", async () => {
    const { page } = await session.openPage();
    await fileChosen(page);
    const tree = await page.locator("#file-panel").ariaSnapshot();
    const buttons = tree.split("\n").filter((line) => /^\s*- button\b/.test(line));
    assert.equal(buttons.length, 3, tree);
    assert.match(buttons[0], /notes\.txt/);
    await page.close();
  });

  it("Clear hands focus to the text box", async () => {
    const { page } = await session.openPage();
    await page.locator("#legacy-text").fill("ud");
    await page.getByRole("button", { name: "Clear" }).focus();
    await page.keyboard.press("Enter");
    assert.equal(await page.locator("#legacy-text").inputValue(), "");
    assert.match((await focused(page)).what, /^textarea#legacy-text/);
    await page.keyboard.type("V");
    assert.equal(await page.locator("#legacy-text").inputValue(), "V");
    await page.close();
  });

  it("Remove file hands focus to the drop zone", async () => {
    const { page } = await session.openPage();
    await fileChosen(page);
    await page.getByRole("button", { name: "Remove file" }).focus();
    await page.keyboard.press("Enter");
    const stop = await focused(page);
    assert.match(stop.what, /^button#\.dropzone/);
    assert.ok(stop.ring);
    await page.close();
  });

  it("after a conversion started with Enter, focus and the next Tab stay in the page", async () => {
    const { page } = await session.openPage();
    await fileChosen(page);
    await page.getByRole("button", { name: "Convert & save" }).focus();
    await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
    await page.waitForFunction(() => document.querySelector(".message").textContent !== "");
    const held = await focused(page);
    assert.ok(held.inPage && held.ring, `focus went to ${held.what}`);
    await page.keyboard.press("Tab");
    const next = await focused(page);
    assert.ok(next.inPage && next.ring, `Tab went to ${next.what}`);
    await page.close();
  });
});
