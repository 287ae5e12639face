// The host's native save dialog.
import { invoke } from "./invoke";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  defaultPath: string;
  filters: FileFilter[];
}

// Answers the chosen path, or null when the user cancelled.
export async function save(options: SaveDialogOptions): Promise<string | null> {
  const answer = await invoke("plugin:dialog|save", { options });
  return typeof answer === "string" ? answer : null;
}
