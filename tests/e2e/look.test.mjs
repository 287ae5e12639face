// The look that the desktop window must match, measured in Chromium by the probe that
// tests/desktop/look_checks.sh runs in the window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser } from "./browser.mjs";
import * as probe from "./lookProbe.mjs";
import { serveOut } from "./server.mjs";
import { browserSession, waitForTakeOver } from "./session.mjs";

const session = browserSession();

const selectLook = (page) => page.evaluate(probe.selectLook);
const fixedBoxes = async (page) => {
  const boxes = await page.evaluate(probe.fixedBoxes);
  return { boxes, bad: probe.boxesHold(boxes) };
};
// The colour of one pixel of what the page shows, decoded by the page's own canvas.
const pixel = async (page, [x, y]) => {
  const png = (await page.screenshot({ clip: { x, y, width: 1, height: 1 } })).toString("base64");
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const context = document.createElement("canvas").getContext("2d");
    context.drawImage(image, 0, 0);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, png);
};
const layout = async (page) => {
  const seen = await page.evaluate(probe.stripLayout);
  // Headless Chromium draws no scrollbars, so the room the strip gives its bar is asserted in the
  // window only.
  delete seen.barRoom;
  return seen;
};

describe("the window's look, as Chromium draws it", () => {
  it("draws the source-font select from the style sheet, enabled and disabled", async () => {
    const { page } = await session.openPage({ width: 1250, height: 900 });
    const [enabled, disabled] = await selectLook(page);
    for (const [look, opacity] of [[enabled, "1"], [disabled, "0.7"]]) {
      assert.equal(look.width, 190);
      assert.ok(look.height >= 24 && look.height <= 30, `height ${look.height}`);
      assert.deepEqual(
        { ...look, width: 0, height: 0, shadow: /0px 1px 2px/.test(look.shadow) },
        {
          width: 0, height: 0, appearance: "none", background: "rgb(255, 255, 255)",
          border: "1px solid rgba(0, 0, 0, 0.14)", radius: "5px", padding: ["4px", "7px"], fontSize: "12px",
          shadow: true, opacity,
        },
      );
    }
    await page.close();
  });

  it("keeps the title, the filter and the select in their boxes", async () => {
    const { page } = await session.openPage({ width: 1250, height: 900 });
    assert.deepEqual((await fixedBoxes(page)).bad, []);
    await page.close();
  });

  it("draws the focus ring of a font row, selected or not, at 3:1 or more against the sidebar", async () => {
    const { page } = await session.openPage({ width: 1250, height: 900 });
    await page.getByRole("textbox", { name: "Filter fonts" }).focus();
    for (const want of [{ row: "KNU", selected: true }, { row: "NewKaren", selected: false }]) {
      await page.keyboard.press("Tab");
      await page.waitForTimeout(100);
      const spots = await page.evaluate(probe.focusSpots);
      assert.ok(spots.row?.includes(want.row) && spots.selected === want.selected, JSON.stringify(spots));
      const [ring, behind] = [await pixel(page, spots.ring), await pixel(page, spots.behind)];
      const ratio = probe.contrastRatio(ring, behind);
      assert.ok(ratio >= 3, `${want.row}: ring ${ring} on ${behind} is ${ratio.toFixed(2)}:1`);
    }
    // Elsewhere the page keeps its own ring.
    await page.getByRole("button", { name: "Clear" }).evaluate((b) => { b.disabled = false; b.focus(); });
    assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineColor), "rgba(22, 133, 239, 0.333)");
    await page.close();
  });

  it("at the smaller widths keeps one scrollbar, the strip's labels clear and the chosen font in view", async () => {
    const { page } = await session.openPage({ width: 800, height: 640 });
    await page.selectOption("#source-font", "zawgyi");
    for (const width of [800, 760, 700, 640]) {
      await page.setViewportSize({ width, height: 640 });
      await page.waitForTimeout(200);
      const seen = await layout(page);
      assert.deepEqual(
        seen,
        {
          width, selected: true, sidebarHidesBar: true, sidebarBar: 0, labelsClear: true, inView: true,
          pageOverflowsSideways: false,
        },
        `at ${width} wide`,
      );
    }
    // Chosen while the strip is already narrow, far from where it stands.
    await page.getByRole("button", { name: "KNU" }).click();
    await page.selectOption("#source-font", "zawgyi");
    await page.waitForTimeout(200);
    assert.equal((await layout(page)).inView, true);
    await page.close();
  });
});

// The desktop's language decides what the generic family is; under Burmese it is a Myanmar font.
describe("the window's look under a Burmese desktop, as Chromium draws it", () => {
  let server, browser;
  before(async () => {
    const locales = mkdtempSync(join(tmpdir(), "qarvo-locale-"));
    execFileSync("localedef", ["-i", "my_MM", "-f", "UTF-8", join(locales, "my_MM.UTF-8")]);
    server = await serveOut();
    browser = await launchBrowser({
      locale: "my-MM", env: { ...process.env, LOCPATH: locales, LANG: "my_MM.UTF-8", LC_ALL: "my_MM.UTF-8" },
    });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("keeps the title, the filter and the select in their boxes", async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1250, height: 900 });
    await page.goto(`${server.url}/`);
    await waitForTakeOver(page);
    assert.deepEqual((await fixedBoxes(page)).bad, []);
    await page.close();
  });
});
