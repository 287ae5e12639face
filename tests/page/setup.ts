import { cleanup } from "@testing-library/react";
import { afterEach, beforeAll, vi } from "vitest";
import { loadEngine, loadFiles } from "./wasm";

vi.mock("../../web/page/wasmModules", () => import("./wasm"));

// The modules are loaded once per file before any test runs, so that a busy machine spends that
// time outside the tests' own time limit.
beforeAll(async () => {
  await Promise.all([loadEngine(), loadFiles()]);
}, 120_000);

afterEach(() => {
  cleanup();
  delete window.__QARVO_DESKTOP__;
  delete window.__qarvoBridge;
  vi.restoreAllMocks();
  vi.useRealTimers();
});
