// Renders the page with the real engine, and stands in for the desktop host's bridge.
import { render } from "@testing-library/react";
import { vi } from "vitest";
import { ConverterPage } from "../../web/page/ConverterPage";
import type { InvokeOptions } from "../../web/host/invoke";
import { loadEngine } from "./wasm";

export async function renderPage() {
  const engine = await loadEngine();
  return { engine, ...render(<ConverterPage engine={engine} />) };
}

export type HostHandler = (cmd: string, args: unknown, options?: InvokeOptions) => unknown;

// Makes the page believe it runs in the desktop window; the handler answers each command (a
// thrown value becomes the rejection, as the host's bare error text would).
export function desktopHost(handler: HostHandler) {
  const invoke = vi.fn(async (cmd: string, args: unknown, options?: InvokeOptions) =>
    handler(cmd, args, options),
  );
  window.__QARVO_DESKTOP__ = true;
  window.__qarvoBridge = { invoke };
  return invoke;
}

// Answers the save dialog with a path (or null) and accepts every write.
export function savingHost(path: string | null = "/home/user/out.txt") {
  return desktopHost((cmd) => (cmd === "plugin:dialog|save" ? path : null));
}

export function messageLine(): HTMLElement {
  return document.querySelector(".message") as HTMLElement;
}
