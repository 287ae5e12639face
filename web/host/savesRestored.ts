// What the desktop host found at start-up of saves cut short (the program ended in the middle of
// writing a file in place): its page script leaves one notice on the window for the message line,
// an alert when a copy of a file was kept rather than put back. Nothing in an ordinary browser.
export interface SavesRestored {
  text: string;
  alert: boolean;
}

declare global {
  interface Window {
    __qarvoSavesRestored?: SavesRestored;
  }
}

export function savesRestored(): SavesRestored | undefined {
  const notice = globalThis.window?.__qarvoSavesRestored;
  if (typeof notice?.text !== "string" || notice.text === "") return undefined;
  return { text: notice.text, alert: notice.alert === true };
}
