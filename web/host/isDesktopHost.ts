// Whether the page runs inside the desktop window. The host's start-up script defines the flag
// before any page script runs; it is read on every call so nothing stale is ever trusted.
declare global {
  interface Window {
    __QARVO_DESKTOP__?: boolean;
  }
}

export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && window.__QARVO_DESKTOP__ === true;
}
