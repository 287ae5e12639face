// What the message line says when the desktop host had to load the page again because the page's
// process ended; the host marks such a load with a query. Empty on any other load.
export const RESTART_NOTICE =
  "The page stopped unexpectedly and was loaded again. Text typed before then was lost.";

export function restartNotice(search: string = globalThis.location?.search ?? ""): string {
  return new URLSearchParams(search).get("restarted") === "1" ? RESTART_NOTICE : "";
}
