// The file conversion as the WebAssembly files module exports it: validation and a conversion
// that the page steps part by part, so the progress bar can be painted between parts.
export interface ConvertedFile {
  bytes: Uint8Array;
  mediaType: string;
}

// A conversion in progress; it lives in the module's memory until `delete` frees it. It is
// started from the file's name and size and steps only once `setContents` has handed it the
// file's bytes.
export interface FileJob {
  setContents(bytes: Uint8Array): void;
  step(): number | undefined;
  readonly progress: number;
  readonly done: boolean;
  result(): ConvertedFile;
  delete(): void;
}

export interface FilesModule {
  validateFile(name: string, size: number): void;
  startConversion(name: string, size: number, id: string): FileJob;
}
