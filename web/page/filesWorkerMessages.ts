// What the page and the file conversion worker say to each other.
export interface WorkerRequest {
  file: File;
  id: string;
  // How many loads of the files module failed before, so that the worker asks for it under an
  // address no failed load has used.
  failedLoads: number;
}

export type WorkerReply =
  | { kind: "progress"; percent: number }
  | { kind: "done"; pieces: Uint8Array[]; mediaType: string }
  // message: null when what failed was not an Error.
  | { kind: "failed"; message: string | null };
