// Where a converted file goes while the conversion makes it. In the desktop window each piece is
// streamed to the host, to its place, as it comes and the page keeps none; in a browser the pieces
// are kept for the download, and a host that takes no streamed body is sent them after the dialog.
import type { HostBody } from "./hostBody";
import { letGo } from "./letGo";
import type { SaveContent } from "./saveBlob";

export interface ConversionOutput {
  // Whether the pieces are to come as Blobs, made where the conversion runs: a browser download
  // needs nothing else, and the bytes are then never copied on the page's thread.
  readonly asBlobs: boolean;
  // Takes a piece of the output and its offset in a layout that may leave gaps between pieces (the
  // file is the pieces in the order of their offsets): a Blob when `asBlobs`, else bytes.
  add(piece: Uint8Array | Blob, at: number): void;
  // Aborted, with the host's bare text as its reason, once the host refused a piece: the rest of
  // the conversion would be in vain.
  readonly refused: AbortSignal;
  // What to save once the last piece was added; the output lets go of it.
  content(mediaType: string): SaveContent;
  // Gives up everything held or streamed so far: after a cancelled or failed save.
  discard(): void;
}

// The host script module is loaded on first use, as the save loads it.
export async function openConversionOutput(): Promise<ConversionOutput> {
  const host = await import("./invoke");
  if (!host.isDesktopHost()) return keptOutput(true);
  const body = host.openBody();
  return body ? streamedOutput(body) : keptOutput(false);
}

function streamedOutput(body: HostBody): ConversionOutput {
  const refusal = new AbortController();
  return {
    asBlobs: false,
    // Left to the collector, a whole conversion's pieces, which came from the worker, stayed in
    // the page's memory until long after the save.
    add(piece, at) {
      const bytes = piece as Uint8Array;
      body.append(bytes, at).then(
        () => letGo(bytes),
        (text: unknown) => {
          if (!refusal.signal.aborted) refusal.abort(text);
        },
      );
    },
    refused: refusal.signal,
    content: () => body,
    discard() {
      body.discard().catch(() => {});
    },
  };
}

// Pieces kept until the save. For a download they arrive as Blobs and are joined by reference:
// copying a big file's bytes into a Blob on the page's thread, whether at the end or piece by
// piece, held its painting up by 100 ms. A host that takes no streamed body is sent the bytes.
function keptOutput(asBlobs: boolean): ConversionOutput {
  let pieces: { piece: Uint8Array | Blob; at: number }[] = [];
  return {
    asBlobs,
    add(piece, at) {
      pieces.push({ piece, at });
    },
    refused: new AbortController().signal,
    content(mediaType) {
      const kept = pieces.sort((a, b) => a.at - b.at).map(({ piece }) => piece);
      pieces = [];
      return asBlobs
        ? new Blob(kept as Blob[], { type: mediaType })
        : { pieces: kept as Uint8Array[], mediaType };
    },
    discard() {
      pieces = [];
    },
  };
}
