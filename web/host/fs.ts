// The host's file write. The bytes travel as the raw request body; the path rides in a header,
// percent-encoded so that any character of a path survives the trip.
import { invoke } from "./invoke";

// One piece goes as the body itself; several go to the bridge as they are: it sends a large body
// in pieces of its own and the host joins them, so the page never holds the file in one buffer.
export async function writeFile(path: string, pieces: readonly Uint8Array[]): Promise<void> {
  const body =
    pieces.length === 0 ? new Uint8Array(0) : pieces.length === 1 ? pieces[0] : [...pieces];
  await invoke("plugin:fs|write_file", body, {
    // The page passes no write options; their JSON form is then the text "undefined", which the
    // host reads as "none".
    headers: { path: encodeURIComponent(path), options: "undefined" },
  });
}
