import { describe, expect, it, vi } from "vitest";
import type { FileJob, FilesModule, OutputPiece } from "../../web/page/filesModule";
import { convertWithModule } from "../../web/page/moduleConversion";
import { loadFiles } from "./wasm";

// A job whose steps hand out the given pieces (by index), some before those in front of them,
// stepped by the real module's loop.
async function scriptedModule(steps: number[][]) {
  const piece = (index: number): OutputPiece => ({ index, bytes: new Uint8Array([index]) });
  let taken = 0;
  let pending: OutputPiece[] = [];
  const job: FileJob = {
    setContents: () => {},
    step: () => ((pending = steps[taken++].map(piece)), undefined),
    setListener: () => {},
    takePieces: () => pending.splice(0),
    get progress() {
      return 10;
    },
    get done() {
      return taken === steps.length;
    },
    mediaType: "application/x-test",
    result: () => ({ bytes: new Uint8Array(), mediaType: "" }),
    delete: vi.fn(),
  };
  const real = await loadFiles();
  const files: FilesModule = {
    OUTPUT_PIECE_BYTES: real.OUTPUT_PIECE_BYTES,
    validateFile: () => {},
    startConversion: () => job,
    conversionSteps: real.conversionSteps.bind(real),
  };
  return { files, job };
}

const file = new File(["x"], "a.txt");

describe("the stepping loop", () => {
  // A package's first piece is final only at its end: waiting for it held the whole output.
  it("hands each piece on the moment it is taken, placed by its index, not waiting for those in front", async () => {
    const { files } = await scriptedModule([[2, 0], [], [1, 4], [3]]);
    const slot = files.OUTPUT_PIECE_BYTES;
    const handed: [number, number][][] = [];
    let step = 0;
    const mediaType = await convertWithModule(files, file, "knu", {
      onProgress: () => {},
      onPiece: (bytes, at) => (handed[step] ??= []).push([bytes[0], at / slot]),
      betweenSteps: async () => void step++,
    });
    expect(mediaType).toBe("application/x-test");
    expect(handed).toEqual([undefined, [[2, 2], [0, 0]], undefined, [[1, 1], [4, 4]], [[3, 3]]]);
  });

  it("stops before the next step once aborted, failing with the reason and freeing the job", async () => {
    const { files, job } = await scriptedModule([[0], [1], [2]]);
    const stop = new AbortController();
    const handed: number[] = [];
    const run = convertWithModule(files, file, "knu", {
      onProgress: () => {},
      onPiece: (bytes) => (handed.push(bytes[0]), stop.abort("refused")),
      betweenSteps: () => Promise.resolve(),
      signal: stop.signal,
    });
    await expect(run).rejects.toBe("refused");
    expect(handed).toEqual([0]);
    expect(job.delete).toHaveBeenCalledOnce();
  });
});
