// The look that the desktop window must match, measured in Chromium by the probe that
// tests/desktop/look_checks.sh runs in the window.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import * as probe from "./lookProbe.mjs";
import { browserSession } from "./session.mjs";

const session = browserSession();

const selectLook = (page) => page.evaluate(probe.selectLook);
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
