// One file converted by a files module instance, through the module's own stepping loop with a
// pause before each step: the job is started before the file is read, so that 10 shows while the
// contents load; the output's pieces are handed on as they are made, each with its place, so that
// neither the module nor the page holds the whole result.
import { letGo } from "../host/letGo";
import type { FilesModule, PieceOffset } from "./filesModule";

export interface ConversionHandlers {
  onProgress: (percent: number) => void;
  // Receives each piece of the output once, with its place; nothing here keeps a piece after it.
  onPiece: (bytes: Uint8Array, at: PieceOffset) => void;
  betweenSteps: () => Promise<void>;
  // Ends the conversion before its next step; the conversion then fails with the signal's reason.
  signal?: AbortSignal;
}

// Answers the output's media type.
export async function convertWithModule(
  files: FilesModule,
  file: File,
  id: string,
  { onProgress, onPiece, betweenSteps, signal }: ConversionHandlers,
): Promise<string> {
  const job = files.startConversion(file.name, file.size, id);
  try {
    onProgress(job.progress);
    // The module copies the contents in: the file's bytes here are done with.
    const contents = await file.arrayBuffer();
    job.setContents(new Uint8Array(contents));
    letGo(contents);
    for (const step of files.conversionSteps(job, onProgress, onPiece)) {
      void step;
      await betweenSteps();
      signal?.throwIfAborted();
    }
    return job.mediaType;
  } finally {
    job.delete();
  }
}
