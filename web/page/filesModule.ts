// The file conversion as the WebAssembly files module exports it: validation and a conversion
// that is stepped part by part and hands its output out in pieces as they are made.
export interface ConvertedFile {
  bytes: Uint8Array;
  mediaType: string;
}

// A piece of the output and its place among all pieces; pieces may be taken out of order.
export interface OutputPiece {
  index: number;
  bytes: Uint8Array;
}

// A conversion in progress; it lives in the module's memory until `delete` frees it. It is
// started from the file's name and size and steps only once `setContents` has handed it the
// file's bytes. The listener is called during a step whenever `progress` may have moved within
// a part or pieces may be ready to take.
export interface FileJob {
  setContents(bytes: Uint8Array): void;
  step(): number | undefined;
  setListener(listener: (() => void) | null): void;
  takePieces(): OutputPiece[];
  readonly progress: number;
  readonly done: boolean;
  readonly mediaType: string;
  result(): ConvertedFile;
  delete(): void;
}

// Where a piece lies in the output: in a layout that gives every piece as many bytes as the
// largest one holds, so that a piece can be placed before those in front of it are made. The
// output is its pieces in the order of these offsets, closed up.
export type PieceOffset = number;

export interface FilesModule {
  // The most one piece of the output holds: the room each piece has in the layout of offsets.
  readonly OUTPUT_PIECE_BYTES: number;
  validateFile(name: string, size: number): void;
  startConversion(name: string, size: number, id: string): FileJob;
  // The one loop that steps a job whose contents are set: one step each time it is resumed.
  // Progress goes to `onProgress` whenever it moves; each piece goes to `onPiece` the moment it
  // is final, in whatever order the pieces become final.
  conversionSteps(
    job: FileJob,
    onProgress: (percent: number) => void,
    onPiece: (bytes: Uint8Array, at: PieceOffset) => void,
  ): Iterable<void>;
}
