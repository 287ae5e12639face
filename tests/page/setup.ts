import { cleanup } from "@testing-library/react";
import { afterEach, vi } from "vitest";

vi.mock("../../web/page/wasmModules", () => import("./wasm"));

afterEach(() => {
  cleanup();
  delete window.__QARVO_DESKTOP__;
  delete window.__qarvoBridge;
  vi.restoreAllMocks();
  vi.useRealTimers();
});
