// The worker that converts files, so that a big part converting for seconds leaves the page's
// thread free to paint and to answer the tabs. It receives the chosen file, the converter id and
// the compiled files module, makes an instance of its own and posts back progress and each piece
// of the output the moment it is final (its bytes transferred, never copied, or a Blob made of them here),
// then the end or the failure's message.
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
    const files = await loadFilesForConversion(data.failedLoads, data.compiled);
    const mediaType = await convertWithModule(files, data.file, data.id, {
      onProgress: (percent) => scope.postMessage({ kind: "progress", percent }),
      onPiece: data.asBlobs
        ? (bytes, at) => scope.postMessage({ kind: "piece", piece: new Blob([bytes as BlobPart]), at })
        : (bytes, at) =>
            scope.postMessage({ kind: "piece", piece: bytes, at }, [bytes.buffer as ArrayBuffer]),
      betweenSteps: noPause,
    });
    scope.postMessage({ kind: "done", mediaType });
  } catch (failure) {
    scope.postMessage(
      failure instanceof Error
        ? { kind: "failed", message: failure.message }
        : { kind: "failed", message: null },
    );
  }
};
