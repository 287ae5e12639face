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

// A host that takes streamed bodies, as the desktop bridge does: every append, discard and
// command goes to one log in the order the page made them. An append of the piece numbered in
// `refuseAppend` is refused with the host's bare text, and fails the body from then on.
export function streamingHost(handler: HostHandler, { refuseAppend = -1 } = {}) {
  const log: string[] = [];
  const appended: Uint8Array[] = [];
  const invoke = desktopHost((cmd, args, options) => {
    log.push(cmd);
    return handler(cmd, args, options);
  });
  let failure: string | null = null;
  const body = {
    append: vi.fn(async (bytes: Uint8Array, at?: number) => {
      void at;
      log.push("append");
      if (appended.length === refuseAppend) failure ??= "too many request bodies are being received at once";
      if (failure) throw failure;
      appended.push(bytes);
    }),
    discard: vi.fn(async () => void log.push("discard")),
  };
  window.__qarvoBridge!.openBody = vi.fn(() => (log.push("open"), body));
  return { invoke, body, log, appended };
}
