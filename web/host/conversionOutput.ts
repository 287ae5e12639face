// Where a converted file goes while the conversion makes it. In the desktop window each piece is
// streamed to the host as it comes and the page keeps none; in a browser (or a host that takes no
// streamed body) the pieces are kept until the download.
import type { HostBody } from "./hostBody";
import type { SaveContent } from "./saveContent";

export interface ConversionOutput {
  // Takes the next piece of the output, in order.
  add(piece: Uint8Array): void;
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
  const body = host.isDesktopHost() ? host.openBody() : null;
  return body ? streamedOutput(body) : keptOutput();
}

function streamedOutput(body: HostBody): ConversionOutput {
  const refusal = new AbortController();
  return {
    add(piece) {
      body.append(piece).catch((text: unknown) => {
        if (!refusal.signal.aborted) refusal.abort(text);
      });
    },
    refused: refusal.signal,
    content: () => body,
    discard() {
      body.discard().catch(() => {});
    },
  };
}

function keptOutput(): ConversionOutput {
  let pieces: Uint8Array[] = [];
  return {
    add(piece) {
      pieces.push(piece);
    },
    refused: new AbortController().signal,
    content(mediaType) {
      const kept = pieces;
      pieces = [];
      return { pieces: kept, mediaType };
    },
    discard() {
      pieces = [];
    },
  };
}
