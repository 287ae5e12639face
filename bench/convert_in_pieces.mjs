// A file converted as the page's worker converts it: the pieces taken out of the module as they
// are made. Answers the pieces, in the order of their indices.
export function convertInPieces(files, bytes, name, id = 'knu') {
  const job = files.startConversion(name, bytes.length, id);
  const pieces = [];
  const take = () => {
    for (const { index, bytes: piece } of job.takePieces()) pieces[index] = piece;
  };
  try {
    job.setContents(bytes);
    job.setListener(take);
    while (!job.done) {
      job.step();
      take();
    }
  } finally {
    job.delete();
  }
  return pieces;
}
