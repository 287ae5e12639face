// A file converted as the page's worker converts it: through the module's stepping loop, the
// pieces taken out of the module as they are made. Answers the pieces, in order.
export function convertInPieces(files, bytes, name, id = 'knu') {
  const job = files.startConversion(name, bytes.length, id);
  const pieces = [];
  try {
    job.setContents(bytes);
    for (const step of files.conversionSteps(job, () => {}, (piece) => pieces.push(piece))) void step;
  } finally {
    job.delete();
  }
  return pieces;
}
