// The WebAssembly files module as the page loads it: validation messages, and a .txt and a
// .docx converted in one call and step by step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zip } from '../support/ooxml_fixture.mjs';
import { loadModule as loadWasmModule } from './rule_tables.mjs';

const loadModule = () => loadWasmModule('qarvo_files.mjs');

// A stored zip of name → text, enough for a fixture.
const storedZip = (files) =>
  zip(Object.entries(files).map(([name, data]) => ({ name, data, store: true })));

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const docx = storedZip({
  '[Content_Types].xml': '<Types/>',
  'word/document.xml': `<w:document xmlns:w="${W}"><w:body><w:p><w:r><w:t>ab</w:t></w:r></w:p></w:body></w:document>`,
});

test('validateFile throws the exact refusals', async () => {
  const m = await loadModule();
  assert.equal(m.validateFile('a.DOCX', 5242880), undefined);
  const cases = [
    ['a.pdf', 0, 'Choose a Word (.docx), Excel (.xlsx), PowerPoint (.pptx), or TXT (.txt) file.'],
    ['a.txt', 5242881, 'Please choose a file smaller than 5 MB.'],
    ['a.txt', 0, 'This file is empty.'],
  ];
  for (const [name, size, message] of cases) {
    assert.throws(() => m.validateFile(name, size), (e) => e instanceof Error && e.message === message);
  }
});

test('a text file converts in one call with progress 10, 100', async () => {
  const m = await loadModule();
  const seen = [];
  const input = '\ufeffab\r\ncd';
  const r = m.convertFile(new TextEncoder().encode(input), 'a.txt', 'knu', (p) => seen.push(p));
  assert.deepEqual(seen, [10, 100]);
  assert.equal(r.mediaType, 'text/plain;charset=utf-8');
  const text = new TextDecoder().decode(r.bytes);
  assert.ok(!text.startsWith('\ufeff'));
  assert.match(text, /\r\n/);
  assert.throws(() => m.convertFile(new Uint8Array([0x61, 0xff]), 'a.txt', 'knu', () => {}), Error);
});

test('a Word document converts step by step and in one call alike', async () => {
  const m = await loadModule();
  const job = m.startConversion('doc.docx', docx.length, 'knu');
  const seen = [job.progress];
  job.setContents(docx);
  while (!job.done) {
    const p = job.step();
    if (p !== undefined) seen.push(p);
  }
  assert.deepEqual(seen, [10, 85, 100]);
  const stepped = job.result();
  job.delete();
  const oneCall = m.convertFile(docx, 'doc.docx', 'knu', () => {});
  assert.equal(stepped.mediaType, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
  assert.equal(stepped.bytes.length, oneCall.bytes.length);
  const text = new TextDecoder().decode(oneCall.bytes);
  assert.match(text, /<w:rFonts w:ascii="KarenKBC Unicode"/);
  assert.ok(!text.includes('>ab</w:t>'));
  assert.throws(() => m.convertFile(storedZip({ 'word/other.xml': '<x/>' }), 'x.docx', 'knu', () => {}), {
    message: 'This is not a valid Word document.',
  });
});

test('a job starts from the name and size, then checks the contents it is given', async () => {
  const m = await loadModule();
  assert.throws(() => m.startConversion('a.txt', 0, 'knu'), { message: 'This file is empty.' });
  const job = m.startConversion('a.txt', 2, 'knu');
  assert.equal(job.progress, 10);
  assert.equal(job.done, false);
  assert.throws(() => job.setContents(new Uint8Array(0)), { message: 'This file is empty.' });
  assert.equal(job.done, true);
  job.delete();
});

test('the module parses strictly and writes parts that read back', async () => {
  const m = await loadModule();
  const part = (t) => `<w:document xmlns:w="${W}"><w:body><w:p><w:r><w:t>${t}</w:t></w:r></w:p></w:body></w:document>`;
  // Markup no XML reader takes fails with the format's message, in the module as natively.
  for (const bad of ['\u0001', '\uffff', 'a]]>b', '&#1;', '<!-- a -- b -->']) {
    assert.throws(() => m.convertFile(storedZip({ 'word/document.xml': part(bad) }), 'a.docx', 'knu', () => {}), {
      message: 'The Word document contains invalid XML.',
    });
  }
  const entity = `<!DOCTYPE d [<!ENTITY e "x">]>${part('ab')}`;
  assert.throws(() => m.convertFile(storedZip({ 'word/document.xml': entity }), 'a.docx', 'knu', () => {}), {
    message: 'The Word document contains invalid XML.',
  });
  // A carriage return goes back out as a reference, not as a raw byte a reader turns into LF.
  const r = m.convertFile(storedZip({ 'word/document.xml': part('a&#13;b') }), 'a.docx', 'knu', () => {});
  const text = new TextDecoder().decode(r.bytes);
  assert.match(text, /&#13;/);
  assert.ok(!text.includes('\r'));
});
