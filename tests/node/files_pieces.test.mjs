// A big Word document converted as the page's worker converts it: the result leaves the module
// in pieces while its one big part is still being converted, the progress moves within that part,
// the pieces make the very file the one-call conversion gives, and the module's memory together
// with the pieces stays within the input, the output and twice the largest inflated part.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zip } from '../support/ooxml_fixture.mjs';
import { rng } from '../../bench/seeded_random.mjs';
import { loadModule as loadWasmModule } from './rule_tables.mjs';

const loadModule = () => loadWasmModule('qarvo_files.mjs');

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

// About 24 MB of short runs, each with properties of its own, as office programs write them.
function bigDocument() {
  const next = rng(5);
  const word = () => Array.from({ length: 2 + Math.floor(next() * 6) }, () => String.fromCharCode(97 + Math.floor(next() * 26))).join('');
  const body = [];
  for (let p = 0; p < 40000; p++) {
    body.push('<w:p><w:pPr><w:spacing w:after="120"/></w:pPr>');
    for (let r = 0; r < 5; r++) {
      body.push(`<w:r><w:rPr><w:rFonts w:ascii="Win Innwa" w:hAnsi="Win Innwa"/><w:sz w:val="22"/></w:rPr><w:t xml:space="preserve">${word()} ${word()} </w:t></w:r>`);
    }
    body.push('</w:p>');
  }
  return `<w:document xmlns:w="${W}"><w:body>${body.join('')}</w:body></w:document>`;
}

// Dates and times of the entries written anew come from the clock: they are left out when two
// conversions are compared.
function withoutDates(bytes) {
  const c = Uint8Array.from(bytes);
  for (let i = 0; i + 4 <= c.length; i++) {
    if (c[i] !== 0x50 || c[i + 1] !== 0x4b) continue;
    if (c[i + 2] === 3 && c[i + 3] === 4) c.fill(0, i + 10, i + 14);
    if (c[i + 2] === 1 && c[i + 3] === 2) c.fill(0, i + 12, i + 16);
  }
  return c;
}

test('a big part leaves the module in pieces while it converts, within the memory bound', async () => {
  const document = new TextEncoder().encode(bigDocument());
  const input = zip([
    { name: '[Content_Types].xml', data: '<Types/>' },
    { name: 'word/document.xml', data: document },
    { name: 'word/styles.xml', data: `<w:styles xmlns:w="${W}"/>` },
  ]);
  const m = await loadModule();
  const before = m.HEAP8.buffer.byteLength;
  const job = m.startConversion('big.docx', input.length, 'knu');
  const pieces = [];
  const progress = [job.progress];
  let stepping = false;
  let takenDuringStep = 0;
  const take = () => {
    for (const { index, bytes } of job.takePieces()) {
      assert.equal(pieces[index], undefined, `piece ${index} is handed out once`);
      pieces[index] = bytes;
      if (stepping) takenDuringStep++;
    }
  };
  job.setContents(input);
  job.setListener(() => {
    if (job.progress !== progress.at(-1)) progress.push(job.progress);
    take();
  });
  while (!job.done) {
    stepping = true;
    const reported = job.step();
    stepping = false;
    take();
    if (reported !== undefined && reported !== progress.at(-1)) progress.push(reported);
  }
  take();
  const mediaType = job.mediaType;
  job.delete();
  const grown = m.HEAP8.buffer.byteLength - before;

  assert.ok(pieces.length > 2, `${pieces.length} pieces`);
  assert.equal(pieces.filter(Boolean).length, pieces.length, 'no piece is missing');
  assert.ok(takenDuringStep > 0, 'pieces leave while the part is being converted');
  assert.equal(progress[0], 10);
  assert.deepEqual(progress.slice(-2), [85, 100]);
  assert.ok(progress.some((p) => p > 10 && p < 85), `progress within the part: ${progress}`);
  assert.deepEqual(progress, [...progress].sort((a, b) => a - b));

  const output = pieces.reduce((n, p) => n + p.length, 0);
  const whole = new Uint8Array(output);
  let at = 0;
  for (const p of pieces) {
    whole.set(p, at);
    at += p.length;
  }
  const oneCall = (await loadModule()).convertFile(input, 'big.docx', 'knu', () => {});
  assert.equal(mediaType, oneCall.mediaType);
  assert.equal(output, oneCall.bytes.length);
  assert.ok(Buffer.from(withoutDates(whole)).equals(Buffer.from(withoutDates(oneCall.bytes))), 'the pieces are the one-call result');

  const bound = input.length + output + 2 * document.length;
  assert.ok(grown + output <= bound,
    `module grew ${grown} bytes, pieces ${output}: over ${bound} (input + output + 2 x largest part)`);
});

// The page streams each piece to its place the moment it is final, long before the package's first
// piece, which holds the big part's header: every place leaves room for the piece, so none
// overlaps the next, and the pieces in the order of their places are the one-call result.
test('the stepping loop hands each piece on as it is final, at a place that leaves it room', async () => {
  const input = zip([
    { name: '[Content_Types].xml', data: '<Types/>' },
    { name: 'word/document.xml', data: new TextEncoder().encode(bigDocument()) },
  ]);
  const m = await loadModule();
  const slot = m.OUTPUT_PIECE_BYTES;
  const job = m.startConversion('big.docx', input.length, 'knu');
  const placed = [];
  try {
    job.setContents(input);
    for (const step of m.conversionSteps(job, () => {}, (bytes, at) => placed.push({ bytes, at }))) void step;
  } finally {
    job.delete();
  }
  assert.ok(placed.length > 2, `${placed.length} pieces`);
  assert.ok(placed.findIndex((p) => p.at === 0) > 0, 'pieces behind the first are handed on before it');
  const ordered = [...placed].sort((a, b) => a.at - b.at);
  ordered.forEach((p, k) => {
    assert.equal(p.at, k * slot, `piece ${k} in its place`);
    assert.ok(p.bytes.length <= slot, `piece ${k} of ${p.bytes.length} bytes fits its place`);
  });
  const whole = Buffer.concat(ordered.map((p) => Buffer.from(p.bytes)));
  const oneCall = (await loadModule()).convertFile(input, 'big.docx', 'knu', () => {});
  assert.ok(Buffer.from(withoutDates(whole)).equals(Buffer.from(withoutDates(oneCall.bytes))), 'the pieces are the one-call result');
});
