// Converts a chosen file with the files module, one part per turn of the event loop, so the
// progress bar is repainted between parts and the page stays responsive.
import type { ConvertedFile } from "./filesModule";
import { loadFiles } from "./wasmModules";

function yieldToBrowser(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export async function convertFile(
  file: File,
  id: string,
  onProgress: (percent: number) => void,
): Promise<ConvertedFile> {
  const files = await loadFiles();
  const bytes = new Uint8Array(await file.arrayBuffer());
  const job = files.startConversion(bytes, file.name, id);
  try {
    onProgress(job.progress);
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
