// What the page and the file conversion worker say to each other.
import type { PieceOffset } from "./filesModule";

export interface WorkerRequest {
  file: File;
  id: string;
  // The files module as the page compiled it, so that no conversion compiles it again.
  compiled: WebAssembly.Module;
  // Whether each piece is to be posted as a Blob, made here, instead of its bytes.
  asBlobs: boolean;
  // How many loads of the files module failed before, so that the worker asks for its script
  // under an address no failed load has used.
  failedLoads: number;
}

export type WorkerReply =
  | { kind: "progress"; percent: number }
  // A piece of the output, as soon as it is final: its bytes, transferred, or a Blob of them, and
  // its place.
  | { kind: "piece"; piece: Uint8Array | Blob; at: PieceOffset }
  | { kind: "done"; mediaType: string }
  // message: null when what failed was not an Error.
  | { kind: "failed"; message: string | null };
