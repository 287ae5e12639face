// Converts a chosen file with the files module in a worker of its own, so that the page keeps
// painting and its tabs keep working however long a part takes. The page sends the file and
// receives progress and the result's pieces; the worker, and with it every byte of memory the
// conversion needed, is ended once the conversion is over. Where there is no worker (a test
// runner's document) the same conversion runs here, one part per turn of the event loop.
import type { ConvertedPieces } from "./filesModule";
import type { WorkerReply, WorkerRequest } from "./filesWorkerMessages";
import { MESSAGES } from "./messages";
import { convertWithModule } from "./moduleConversion";
import { loadFilesForConversion } from "./wasmModules";

function yieldToBrowser(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Failed loads of the module so far, carried from one worker to the next.
let failedLoads = 0;

function convertInWorker(
  file: File,
  id: string,
  onProgress: (percent: number) => void,
): Promise<ConvertedPieces> {
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL("./filesWorker.ts", import.meta.url), { type: "module" });
    } catch {
      reject(new Error(MESSAGES.filesUnavailable));
      return;
    }
    const end = () => worker.terminate();
    worker.onmessage = ({ data }: MessageEvent<WorkerReply>) => {
      if (data.kind === "progress") {
        onProgress(data.percent);
      } else if (data.kind === "done") {
        end();
        resolve({ pieces: data.pieces, mediaType: data.mediaType });
      } else {
        end();
        if (data.message === MESSAGES.filesUnavailable) failedLoads++;
        reject(data.message === null ? data.message : new Error(data.message));
      }
    };
    // The worker's own script did not load or run.
    worker.onerror = (event) => {
      event.preventDefault();
      end();
      failedLoads++;
      reject(new Error(MESSAGES.filesUnavailable));
    };
    const request: WorkerRequest = { file, id, failedLoads };
    worker.postMessage(request);
  });
}

export async function convertFile(
  file: File,
  id: string,
  onProgress: (percent: number) => void,
): Promise<ConvertedPieces> {
  if (typeof Worker !== "undefined") return convertInWorker(file, id, onProgress);
  const files = await loadFilesForConversion();
  return convertWithModule(files, file, id, onProgress, yieldToBrowser);
}
