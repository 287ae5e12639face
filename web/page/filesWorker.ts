// The worker that converts files, so that a big part converting for seconds leaves the page's
// thread free to paint and to answer the tabs. It receives the chosen file and the converter id,
// loads the files module itself and posts back progress, then the result's pieces (transferred,
// never copied) or the failure's message.
import type { WorkerReply, WorkerRequest } from "./filesWorkerMessages";
import { convertWithModule } from "./moduleConversion";
import { loadFilesForConversion } from "./wasmModules";

interface WorkerScope {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: WorkerReply, transfer?: Transferable[]): void;
}

const scope = globalThis as unknown as WorkerScope;

// Nothing waits between steps here: progress and pieces leave during a step.
const noPause = () => Promise.resolve();

scope.onmessage = async ({ data }) => {
  try {
    const files = await loadFilesForConversion(data.failedLoads);
    const result = await convertWithModule(
      files,
      data.file,
      data.id,
      (percent) => scope.postMessage({ kind: "progress", percent }),
      noPause,
    );
    scope.postMessage(
      { kind: "done", pieces: result.pieces, mediaType: result.mediaType },
      result.pieces.map((piece) => piece.buffer as ArrayBuffer),
    );
  } catch (failure) {
    scope.postMessage(
      failure instanceof Error
        ? { kind: "failed", message: failure.message }
        : { kind: "failed", message: null },
    );
  }
};
