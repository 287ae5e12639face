// One file converted by a files module instance: the job is started before the file is read, so
// that 10 shows while the contents load; the pieces of the output are handed on in order as they
// are made, so that neither the module nor this loop holds the whole result; progress is passed
// on whenever it moves.
import type { FilesModule } from "./filesModule";

export interface ConversionHandlers {
  onProgress: (percent: number) => void;
  // Receives the output's pieces in their order, each once; nothing here keeps a piece after it.
  onPiece: (bytes: Uint8Array) => void;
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
  // Pieces taken before those in front of them: held only until their turn.
  const waiting = new Map<number, Uint8Array>();
  let next = 0;
  let shown = job.progress;
  const report = (percent: number) => {
    if (percent === shown) return;
    shown = percent;
    onProgress(percent);
  };
  const collect = () => {
    for (const piece of job.takePieces()) waiting.set(piece.index, piece.bytes);
    for (let bytes = waiting.get(next); bytes; bytes = waiting.get(next)) {
      waiting.delete(next++);
      onPiece(bytes);
    }
  };
  try {
    onProgress(shown);
    job.setContents(new Uint8Array(await file.arrayBuffer()));
    job.setListener(() => {
      report(job.progress);
      collect();
    });
    while (!job.done) {
      await betweenSteps();
      signal?.throwIfAborted();
      const reported = job.step();
      collect();
      // What a step reports is passed on as it is, repeats included.
      if (reported !== undefined) {
        shown = reported;
        onProgress(reported);
      }
    }
    collect();
    return job.mediaType;
  } finally {
    job.setListener(null);
    job.delete();
  }
}
