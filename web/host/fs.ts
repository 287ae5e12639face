// The host's file write. The bytes travel as the raw request body; the path rides in a header,
// percent-encoded so that any character of a path survives the trip.
import { invoke } from "./invoke";

export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke("plugin:fs|write_file", bytes, {
    // The page passes no write options; their JSON form is then the text "undefined", which the
    // host reads as "none".
    headers: { path: encodeURIComponent(path), options: "undefined" },
  });
}
