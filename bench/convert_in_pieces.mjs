// A file converted as the page's worker converts it: through the module's stepping loop, the
// pieces taken out of the module as they are made. Answers the pieces, in order.
export function convertInPieces(files, bytes, name, id = 'knu') {
  const job = files.startConversion(name, bytes.length, id);
  const placed = [];
  try {
    job.setContents(bytes);
    const onPiece = (piece, at) => placed.push({ piece, at });
    for (const step of files.conversionSteps(job, () => {}, onPiece)) void step;
  } finally {
    job.delete();
  }
  return placed.sort((a, b) => a.at - b.at).map(({ piece }) => piece);
}
