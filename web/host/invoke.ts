// The one path from the page to the desktop host. Everything else in web/host talks to the host
// through `invoke` and `openBody`, so the bridge's wire form can change here alone.
import type { HostBody } from "./hostBody";

export { isDesktopHost } from "./isDesktopHost";

export interface InvokeOptions {
  headers?: Record<string, string>;
}

// What the host's start-up script installs on the window. A rejection carries the host's bare
// error text, not an Error. A host without streamed bodies offers no `openBody`.
export interface HostBridge {
  invoke(cmd: string, args: unknown, options?: InvokeOptions): Promise<unknown>;
  openBody?(): HostBody;
}

declare global {
  interface Window {
    __qarvoBridge?: HostBridge;
  }
}

export function invoke(cmd: string, args: unknown, options?: InvokeOptions): Promise<unknown> {
  const bridge = window.__qarvoBridge;
  if (!bridge) return Promise.reject(new Error("The desktop bridge is not available."));
  return bridge.invoke(cmd, args, options);
}

// A body streamed to the host, or null where the host cannot take one.
export function openBody(): HostBody | null {
  return window.__qarvoBridge?.openBody?.() ?? null;
}
