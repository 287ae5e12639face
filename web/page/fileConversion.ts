// Converts a chosen file with the files module in a worker of its own, so that the page keeps
// painting and its tabs keep working however long a part takes. The page sends the file and the
// module it compiled once, and receives progress and the output's pieces, each with its place, as
// they are made; the worker, and with it every byte of memory the conversion needed, is ended once the
// conversion is over. Where there is no worker (a test runner's document) the same conversion
// runs here, one part per turn of the event loop.
import type { PieceOffset } from "./filesModule";
import type { WorkerReply, WorkerRequest } from "./filesWorkerMessages";
import { MESSAGES } from "./messages";
import { convertWithModule } from "./moduleConversion";
import { compiledFiles, loadFilesForConversion } from "./wasmModules";

export interface FileConversionHandlers {
  onProgress: (percent: number) => void;
  // Each piece of the output with its place, as soon as it is final, as a Blob when `asBlobs`,
  // else as bytes; the conversion keeps none once handed on.
  onPiece: (piece: Uint8Array | Blob, at: PieceOffset) => void;
  asBlobs?: boolean;
  // Stops the conversion, which then fails with the signal's reason.
  signal?: AbortSignal;
}

function yieldToBrowser(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Failed loads of the module's script so far, carried from one worker to the next.
let failedLoads = 0;

async function convertInWorker(
  file: File,
  id: string,
  { onProgress, onPiece, asBlobs = false, signal }: FileConversionHandlers,
): Promise<string> {
  const compiled = await compiledFiles();
  signal?.throwIfAborted();
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL("./filesWorker.ts", import.meta.url), { type: "module" });
    } catch {
      reject(new Error(MESSAGES.filesUnavailable));
      return;
    }
    const abort = () => {
      end();
      reject(signal?.reason);
    };
    const end = () => {
      worker.terminate();
      signal?.removeEventListener("abort", abort);
    };
    signal?.addEventListener("abort", abort);
    worker.onmessage = ({ data }: MessageEvent<WorkerReply>) => {
      if (data.kind === "progress") {
        onProgress(data.percent);
      } else if (data.kind === "piece") {
        onPiece(data.piece, data.at);
      } else if (data.kind === "done") {
        end();
        resolve(data.mediaType);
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
    const request: WorkerRequest = { file, id, compiled, asBlobs, failedLoads };
    worker.postMessage(request);
  });
}

// Answers the output's media type once the last piece was handed on.
export async function convertFile(
  file: File,
  id: string,
  handlers: FileConversionHandlers,
): Promise<{ mediaType: string }> {
  if (typeof Worker !== "undefined") return { mediaType: await convertInWorker(file, id, handlers) };
  const files = await loadFilesForConversion();
  const { onPiece, asBlobs } = handlers;
  const mediaType = await convertWithModule(files, file, id, {
    ...handlers,
    onPiece: asBlobs ? (bytes, at) => onPiece(new Blob([bytes as BlobPart]), at) : onPiece,
    betweenSteps: yieldToBrowser,
  });
  return { mediaType };
}
