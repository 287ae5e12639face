// One file converted by a files module instance: the job is started before the file is read, so
// that 10 shows while the contents load; the pieces of the output are taken as they are made, so
// that the module never holds the whole result; progress is passed on whenever it moves.
import type { ConvertedPieces, FilesModule } from "./filesModule";

export async function convertWithModule(
  files: FilesModule,
  file: File,
  id: string,
  onProgress: (percent: number) => void,
  betweenSteps: () => Promise<void>,
): Promise<ConvertedPieces> {
  const job = files.startConversion(file.name, file.size, id);
  const pieces: Uint8Array[] = [];
  let shown = job.progress;
  const report = (percent: number) => {
    if (percent === shown) return;
    shown = percent;
    onProgress(percent);
  };
  const collect = () => {
    for (const piece of job.takePieces()) pieces[piece.index] = piece.bytes;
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
      const reported = job.step();
      collect();
      // What a step reports is passed on as it is, repeats included.
      if (reported !== undefined) {
        shown = reported;
        onProgress(reported);
      }
    }
    collect();
    return { pieces, mediaType: job.mediaType };
  } finally {
    job.setListener(null);
    job.delete();
  }
}
