// What the page and the file conversion worker say to each other.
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
  // The output's next piece, in order: its bytes, transferred, or a Blob of them.
  | { kind: "piece"; piece: Uint8Array | Blob }
  | { kind: "done"; mediaType: string }
  // message: null when what failed was not an Error.
  | { kind: "failed"; message: string | null };
