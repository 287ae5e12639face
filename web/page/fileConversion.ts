// Converts a chosen file with the files module, one part per turn of the event loop, so the
// progress bar is repainted between parts and the page stays responsive. The job is started
// before the file is read, so the bar shows its first 10 while the contents load. Each conversion
// runs in a module instance of its own, dropped when it ends.
import type { ConvertedFile } from "./filesModule";
import { loadFilesForConversion } from "./wasmModules";

function yieldToBrowser(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export async function convertFile(
  file: File,
  id: string,
  onProgress: (percent: number) => void,
): Promise<ConvertedFile> {
  const files = await loadFilesForConversion();
  const job = files.startConversion(file.name, file.size, id);
  try {
    onProgress(job.progress);
    job.setContents(new Uint8Array(await file.arrayBuffer()));
    while (!job.done) {
      await yieldToBrowser();
      const reported = job.step();
      if (reported !== undefined) onProgress(reported);
    }
    return job.result();
  } finally {
    job.delete();
  }
}
