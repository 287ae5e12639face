// The files module's limits as the page meets them: sizes from script that no file has, and
// small archives whose records declare sizes they do not hold. None of them may exhaust the
// module's memory; each converts or is refused with its message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zip } from './zip_fixture.mjs';
import { loadModule as loadWasmModule } from './rule_tables.mjs';

const loadModule = () => loadWasmModule('qarvo_files.mjs');

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
const P = 'http://schemas.openxmlformats.org/presentationml/2006/main';
const TYPES = '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>';
const DOCUMENT = `<w:document xmlns:w="${W}"><w:body><w:p><w:r><w:t>ab</w:t></w:r></w:p></w:body></w:document>`;
const SLIDE = `<p:sld xmlns:p="${P}" xmlns:a="${A}"/>`;
const TWO_64 = 1n << 64n;

// Each declares, in ZIP64 sizes, far more than it holds; the declared sizes of several add up
// to 2^64 and more, and so wrap to a small total in 64 bits.
const hostile = [
  {
    what: 'a small .docx whose two entries declare 2^63 bytes each, plus a little',
    name: 'wrap.docx',
    entries: [
      { name: '[Content_Types].xml', data: TYPES, declared: 1n << 63n },
      { name: 'word/document.xml', data: DOCUMENT, declared: (1n << 63n) + 100n },
    ],
  },
  {
    what: 'a small .docx whose unread entry declares just under 2^64 bytes',
    name: 'unread.docx',
    entries: [
      { name: '[Content_Types].xml', data: TYPES, declared: TWO_64 - 64n },
      { name: 'word/document.xml', data: DOCUMENT, declared: 1000n },
    ],
  },
  {
    what: 'a .pptx of 64 empty slides declaring 2^58 bytes each',
    name: 'slides.pptx',
    entries: [
      { name: 'ppt/presentation.xml', data: `<p:presentation xmlns:p="${P}"/>` },
      ...Array.from({ length: 64 }, (_, i) => ({
        name: `ppt/slides/slide${i + 1}.xml`,
        data: SLIDE,
        declared: 1n << 58n,
      })),
    ],
  },
  {
    what: 'a .docx whose document declares 1 GiB and holds a few bytes',
    name: 'gib.docx',
    entries: [{ name: 'word/document.xml', data: DOCUMENT, declared: 1n << 30n }],
  },
];

const MEMORY = 'There is not enough memory to convert this file.';
const EXPANSION = /^This file expands to more than \d+ MB when unpacked, which is more than can be converted\.$/;

test('small archives that declare huge sizes never run the module out of memory', async () => {
  const m = await loadModule();
  for (const { what, name, entries } of hostile) {
    const bytes = zip(entries);
    assert.ok(bytes.length < 16000, what);
    // The same module converts all of them in turn, as the page's one module would.
    for (let round = 0; round < 3; round++) {
      let outcome;
      try {
        outcome = m.convertFile(bytes, name, 'knu', () => {});
      } catch (e) {
        assert.notEqual(e.message, MEMORY, what);
        assert.match(e.message, EXPANSION, what);
        continue;
      }
      assert.ok(outcome.bytes.length > 0, what);
    }
  }
  // Whatever each asked for, the module's memory stays that of a small conversion.
  assert.ok(m.HEAP8.buffer.byteLength < 256 * 1024 * 1024, `${m.HEAP8.buffer.byteLength} bytes`);
});

test('validateFile and startConversion refuse sizes that no file has', async () => {
  const m = await loadModule();
  const notASize = "This file's size is not a whole number of bytes.";
  const tooLarge = 'Please choose a file smaller than 5 MB.';
  const cases = [
    [NaN, notASize],
    [-1, notASize],
    [-0.5, notASize],
    [0.5, notASize],
    [5242880.5, notASize],
    [Infinity, notASize],
    [-Infinity, notASize],
    [1e20, tooLarge],
    [2 ** 64, tooLarge],
    [Number.MAX_VALUE, tooLarge],
    [5242881, tooLarge],
  ];
  for (const [size, message] of cases) {
    for (const call of [() => m.validateFile('a.docx', size), () => m.startConversion('a.docx', size, 'knu')]) {
      assert.throws(call, (e) => e instanceof Error && e.message === message, `size ${size}`);
    }
  }
  // The name is judged first, whatever the size.
  const badName = 'Choose a Word (.docx), Excel (.xlsx), PowerPoint (.pptx), or TXT (.txt) file.';
  for (const size of [NaN, -1, 0.5]) {
    assert.throws(() => m.validateFile('a.pdf', size), (e) => e.message === badName, `size ${size}`);
  }
  assert.equal(m.validateFile('a.docx', 5242880), undefined);
  assert.equal(m.validateFile('a.docx', 1), undefined);
  assert.throws(() => m.validateFile('a.docx', -0), (e) => e.message === 'This file is empty.');
});

test('packages that grow past what can be converted stop with a message, not out of memory', async () => {
  const m = await loadModule();
  const grows = /^This file grows to more than \d+ MB when converted, which is more than can be converted\.$/;
  // Every empty run gains its run fonts, about ten times its size: 30 MB of them is too much.
  const runs = `<w:p>${'<w:r><w:t/></w:r>'.repeat(10)}</w:p>`.repeat(Math.ceil((30 << 20) / 180));
  const document = `<w:document xmlns:w="${W}"><w:body>${runs}</w:body></w:document>`;
  const slide = `<p:sld xmlns:p="${P}" xmlns:a="${A}"><p:cSld><p:spTree><p:sp><p:txBody>${runs
    .replaceAll('w:', 'a:')}</p:txBody></p:sp></p:spTree></p:cSld></p:sld>`;
  const cases = [
    ['grows.docx', [{ name: 'word/document.xml', data: document }]],
    ['grows.pptx', [{ name: 'ppt/presentation.xml', data: `<p:presentation xmlns:p="${P}"/>` },
      { name: 'ppt/slides/slide1.xml', data: slide }]],
  ];
  for (const [name, entries] of cases) {
    const bytes = zip(entries);
    assert.throws(() => m.convertFile(bytes, name, 'knu', () => {}), (e) => grows.test(e.message), name);
  }
  // The module is left able to convert the next file.
  const ok = m.convertFile(zip([{ name: 'word/document.xml', data: DOCUMENT }]), 'a.docx', 'knu', () => {});
  assert.ok(ok.bytes.length > 0);
});

test('a conversion that cannot get the memory it asks for fails with the memory message', async () => {
  // Contents that say they are 3 GB: the module asks for room to copy them in before anything
  // else, more than it can ever grow to, and stops.
  const m = await loadModule();
  const job = m.startConversion('a.txt', 10, 'knu');
  assert.throws(() => job.setContents({ length: 3e9 }), (e) => e.message === MEMORY);
});
