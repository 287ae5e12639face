// The one path from the page to the desktop host. Everything else in web/host talks to the host
// through `invoke`, so the bridge's wire form can change here alone.
export { isDesktopHost } from "./isDesktopHost";

export interface InvokeOptions {
  headers?: Record<string, string>;
}

// What the host's start-up script installs on the window. A rejection carries the host's bare
// error text, not an Error.
export interface HostBridge {
  invoke(cmd: string, args: unknown, options?: InvokeOptions): Promise<unknown>;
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
