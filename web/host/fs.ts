// The host's file write. The bytes travel as the raw request body; the path rides in a header,
// percent-encoded so that any character of a path survives the trip. The page passes no write
// options, so no options header is sent.
import { isHostBody, type HostBody } from "./hostBody";
import { invoke } from "./invoke";

// A body the host already holds is named, not sent again. Pieces at hand go to the bridge as they
// are: one as the body itself, several as a list that the bridge sends in pieces of its own, so
// the page never holds the file in one buffer.
export async function writeFile(path: string, content: HostBody | readonly Uint8Array[]): Promise<void> {
  const body = isHostBody(content)
    ? content
    : content.length === 0
      ? new Uint8Array(0)
      : content.length === 1
        ? content[0]
        : [...content];
  await invoke("plugin:fs|write_file", body, { headers: { path: encodeURIComponent(path) } });
}
