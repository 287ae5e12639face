// The host's file write. The bytes travel as the raw request body; the path rides in a header,
// percent-encoded so that any character of a path survives the trip.
import { invoke } from "./invoke";

export async function writeFile(path: string, pieces: readonly Uint8Array[]): Promise<void> {
  // One body for now: the pieces are joined here until the bridge carries them as they are.
  const bytes = pieces.length === 1 ? pieces[0] : joined(pieces);
  await invoke("plugin:fs|write_file", bytes, {
    // The page passes no write options; their JSON form is then the text "undefined", which the
    // host reads as "none".
    headers: { path: encodeURIComponent(path), options: "undefined" },
  });
}

function joined(pieces: readonly Uint8Array[]): Uint8Array {
  const all = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.length;
  }
  return all;
}
