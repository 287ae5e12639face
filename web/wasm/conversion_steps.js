/* global Module */
// Appended to the files module's script: the one loop that steps a conversion. The page's worker
// drives it with a pause between steps; the one-call convertFile below drives it straight
// through, and so do the tests and benchmarks, so all of them take the page's path.
//
// conversionSteps(job, onProgress, onPiece) runs one step of a job whose contents are set each
// time it is resumed, and ends once the job is done. Progress is passed on whenever it moves
// within a step, and as each step reports it (repeats included); each piece of the output goes to
// onPiece(bytes, at) the moment it is final, whatever is still missing in front of it. A package's
// first piece holds the header of its big part, which is written last, so waiting for the pieces
// in order held nearly the whole output. `at` is where the piece lies in a layout that gives every
// piece OUTPUT_PIECE_BYTES (the most one holds): the file is the pieces in the order of `at`.
Module["conversionSteps"] = function* conversionSteps(job, onProgress, onPiece) {
  const slot = Module["OUTPUT_PIECE_BYTES"];
  let shown = job.progress;
  const collect = () => {
    for (const piece of job.takePieces()) onPiece(piece.bytes, piece.index * slot);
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
    const placed = [];
    const steps = Module["conversionSteps"](job, report, (piece, at) => placed.push({ piece, at }));
    while (!steps.next().done);
    const pieces = placed.sort((a, b) => a.at - b.at).map(({ piece }) => piece);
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
