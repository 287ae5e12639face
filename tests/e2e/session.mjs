// One suite's browser session: the built page served under the desktop window's policy, a fresh
// Chromium, and the engine as Node loads it, to compute what the page should show.
import { after, before } from "node:test";
import { launchBrowser } from "./browser.mjs";
import { loadEngine } from "./engine.mjs";
import { serveOut } from "./server.mjs";

// The page module has taken over the prerendered markup once React owns the root.
export const tookOver = (page) =>
  page.evaluate(() => {
    const root = document.getElementById("root");
    return Boolean(root && Object.keys(root).some((k) => k.startsWith("__reactContainer")));
  });

export const waitForTakeOver = (page) =>
  page.waitForFunction(() => {
    const root = document.getElementById("root");
    return root && Object.keys(root).some((k) => k.startsWith("__reactContainer"));
  });

export function browserSession() {
  const session = {};
  before(async () => {
    session.server = await serveOut();
    session.browser = await launchBrowser();
    session.engine = await loadEngine();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });

  // A fresh page on the converter, with every request and every console problem recorded.
  // `prepare` runs before the page loads (routes, init scripts); `takeOver: false` returns as
  // soon as the document is parsed.
  session.openPage = async ({ width = 1280, height = 800, prepare, takeOver = true } = {}) => {
    const page = await session.browser.context.newPage();
    await page.setViewportSize({ width, height });
    const problems = [];
    const requests = [];
    page.on("console", (m) => ["error", "warning"].includes(m.type()) && problems.push(m.text()));
    page.on("pageerror", (e) => problems.push(e.message));
    page.on("request", (r) => requests.push(new URL(r.url()).pathname));
    await prepare?.(page);
    await page.goto(`${session.server.url}/`, { waitUntil: takeOver ? "load" : "domcontentloaded" });
    if (takeOver) await waitForTakeOver(page);
    return { page, problems, requests };
  };
  return session;
}
