// How large an archive's inflated contents can be and still convert in the page: small .docx
// and .pptx files that expand to N MB, each converted by a fresh WASM files module (its memory
// only grows, so its size afterwards is the conversion's peak), with the time taken. The shapes:
// documents of many short or empty runs and a slide of empty runs (every run gains its run
// fonts, so memory and output grow most), a document of long runs, and a small document beside
// an N MB media entry (copied as it is, stored).
// Usage: node bench/files/expansion.bench.mjs [MB ...]  (after `make build`; QARVO_WASM_DIR
// points elsewhere).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { zip } from '../../tests/support/ooxml_fixture.mjs';

const root = resolve(new URL('../..', import.meta.url).pathname);
const wasmDir = process.env.QARVO_WASM_DIR ?? join(root, 'build', 'wasm');
const wasmBinary = readFileSync(join(wasmDir, 'qarvo_files.wasm'));
const { default: factory } = await import(join(wasmDir, 'qarvo_files.mjs'));

const MB = 1024 * 1024;
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

// A part of at most `bytes` bytes: `paragraph` repeated between `head` and `tail`.
function partOf(bytes, head, paragraph, tail) {
  const count = Math.max(1, Math.floor((bytes - head.length - tail.length) / paragraph.length));
  return head + paragraph.repeat(count) + tail;
}

const documentOf = (bytes, paragraph) =>
  partOf(bytes, `<w:document ${W}><w:body>`, paragraph, '</w:body></w:document>');
const shortRuns = `<w:p>${'<w:r><w:t>ab</w:t></w:r>'.repeat(10)}</w:p>`;
const emptyRuns = `<w:p>${'<w:r><w:t/></w:r>'.repeat(10)}</w:p>`;
const longRuns = `<w:p><w:r><w:t>${'kwe lo ra bi '.repeat(40)}</w:t></w:r></w:p>`;

const A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"';
const P = 'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';
const slideOf = (bytes) =>
  partOf(bytes, `<p:sld ${P} ${A}><p:cSld><p:spTree><p:sp><p:txBody>`,
    `<a:p>${'<a:r><a:t/></a:r>'.repeat(10)}</a:p>`, '</p:txBody></p:sp></p:spTree></p:cSld></p:sld>');

const document = (data) => ({ name: 'word/document.xml', data });
const shapes = {
  'short runs': (bytes) => [document(documentOf(bytes, shortRuns))],
  'empty runs': (bytes) => [document(documentOf(bytes, emptyRuns))],
  'long runs': (bytes) => [document(documentOf(bytes, longRuns))],
  'slide of empty runs': (bytes) => [
    { name: 'ppt/presentation.xml', data: `<p:presentation ${P}/>` },
    { name: 'ppt/slides/slide1.xml', data: slideOf(bytes - 1024) },
  ],
  media: (bytes) => [
    document(documentOf(4096, longRuns)),
    { name: 'word/media/image1.bin', data: new Uint8Array(bytes - 4096).fill(0x5a) },
  ],
};

async function convertOnce(zip, name) {
  const m = await factory({ wasmBinary });
  const start = performance.now();
  let outcome;
  try {
    const r = m.convertFile(zip, name, 'knu', () => {});
    outcome = `${(r.bytes.length / MB).toFixed(0)} MB out`;
  } catch (e) {
    outcome = `refused: ${e.message}`;
  }
  const ms = performance.now() - start;
  return { ms, peak: m.HEAP8.buffer.byteLength / MB, outcome };
}

const sizes = process.argv.slice(2).map(Number);
// Without sizes: every shape at a third of the expansion bound (kMaxInflatedBytes, 128 MiB),
// just under it, and past it, where a file is refused before anything is inflated. Shapes whose
// converted parts outgrow kMaxConvertedBytes (256 MiB) stop with their own message.
const bound = 128;
const plan = (sizes.length ? sizes : [40, bound - 1, bound + 1]).flatMap((mb) =>
  Object.keys(shapes).map((shape) => [shape, mb]),
);

console.log('shape | inflated | input | time | module peak | result');
for (const [shape, mb] of plan) {
  const bytes = zip(shapes[shape](mb * MB));
  const { ms, peak, outcome } = await convertOnce(bytes, shape.startsWith('slide') ? 'bench.pptx' : 'bench.docx');
  console.log(`${shape} | ${mb} MB | ${(bytes.length / 1024).toFixed(0)} KB | ` +
    `${(ms / 1000).toFixed(1)} s | ${peak.toFixed(0)} MB | ${outcome}`);
}
