/* global Module */
// Appended to the files module's script: the one loop that steps a conversion. The page's worker
// drives it with a pause between steps; the one-call convertFile below drives it straight
// through, and so do the tests and benchmarks, so all of them take the page's path.
//
// conversionSteps(job, onProgress, onPiece) runs one step of a job whose contents are set each
// time it is resumed, and ends once the job is done. Progress is passed on whenever it moves
// within a step, and as each step reports it (repeats included); the output's pieces are handed
// to onPiece in index order as soon as those in front of them are out, each held only until then.
Module["conversionSteps"] = function* conversionSteps(job, onProgress, onPiece) {
  const waiting = new Map();
  let next = 0;
  let shown = job.progress;
  const collect = () => {
    for (const piece of job.takePieces()) waiting.set(piece.index, piece.bytes);
    for (let bytes = waiting.get(next); bytes; bytes = waiting.get(next)) {
      waiting.delete(next++);
      onPiece(bytes);
    }
  };
  job.setListener(() => {
    if (job.progress !== shown) onProgress((shown = job.progress));
    collect();
  });
  try {
    while (!job.done) {
      yield;
      const reported = job.step();
      collect();
      if (reported !== undefined) onProgress((shown = reported));
    }
    collect();
  } finally {
    job.setListener(null);
  }
};

// The whole file in one call: {bytes, mediaType}. The pieces are joined outside the module's
// memory, so that the module never holds the whole result.
Module["convertFile"] = function convertFile(bytes, name, id, onProgress) {
  const report = typeof onProgress === "function" ? onProgress : () => {};
  const job = Module["startConversion"](name, bytes.length, id);
  try {
    report(job.progress);
    job.setContents(bytes);
    const pieces = [];
    const steps = Module["conversionSteps"](job, report, (piece) => pieces.push(piece));
    while (!steps.next().done);
    let whole = pieces.length > 0 ? pieces[0] : new Uint8Array(0);
    if (pieces.length > 1) {
      whole = new Uint8Array(pieces.reduce((n, piece) => n + piece.length, 0));
      let at = 0;
      for (const piece of pieces.splice(0)) {
        whole.set(piece, at);
        at += piece.length;
      }
    }
    return { bytes: whole, mediaType: job.mediaType };
  } finally {
    job.delete();
  }
};
