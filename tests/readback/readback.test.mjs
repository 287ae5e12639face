// Converted documents as a user sees them: the office suite writes a few documents as .docx,
// .xlsx and .pptx, our files module converts them, and the suite reads the results back. Every
// paragraph, cell and run must hold the converted text in the output family, and the tables,
// pictures, comments, formulas and merged cells must still be there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { convertAll } from './office.mjs';
import {
  TEXT,
  calcDocument,
  impressDocument,
  pivotDocument,
  styledDocx,
  tableXlsx,
  wordShapedDocx,
  writerDocument,
} from './documents.mjs';
import { Styles, find, grid, paragraphs, parseXml, runs, textOf } from './flat_odf.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const wasmDir = process.env.QARVO_WASM_DIR ?? join(root, 'build', 'wasm');
const work = join(root, 'build', 'readback');
const profile = join(work, 'profile');
const ID = 'knu';

async function load(name) {
  const { default: factory } = await import(join(wasmDir, `${name}.mjs`));
  return factory({ wasmBinary: readFileSync(join(wasmDir, `${name}.wasm`)) });
}
const [engine, files] = await Promise.all([load('qarvo_engine'), load('qarvo_files')]);
const conv = (s) => engine.convertText(s, ID);
const FAMILY = engine.outputFontFor(ID);

const dir = (name) => {
  const d = join(work, name);
  mkdirSync(d, { recursive: true });
  return d;
};
const [source, office, converted, back] = ['source', 'office', 'converted', 'back'].map(dir);

const SOURCES = [
  ['writer', 'fodt', 'docx', writerDocument()],
  ['calc', 'fods', 'xlsx', calcDocument()],
  ['impress', 'fodp', 'pptx', impressDocument()],
  ['pivot', 'fods', 'xlsx', pivotDocument()],
];

// The office suite's own .docx, .xlsx and .pptx of the flat documents; made again only when a
// source changed, since each start of the suite costs seconds.
const stale = SOURCES.filter(([name, ext, target, text]) => {
  const path = join(source, `${name}.${ext}`);
  const same = existsSync(path) && readFileSync(path, 'utf8') === text && existsSync(join(office, `${name}.${target}`));
  if (!same) {
    writeFileSync(path, text);
    rmSync(join(office, `${name}.${target}`), { force: true });
  }
  return !same;
});
if (stale.length) {
  convertAll(
    profile,
    work,
    stale.map(([name, ext, target]) => ({ from: join(source, `${name}.${ext}`), to: join(office, `${name}.${target}`) })),
  );
}
writeFileSync(join(office, 'word.docx'), wordShapedDocx());
writeFileSync(join(office, 'styled.docx'), styledDocx());
writeFileSync(join(office, 'table.xlsx'), tableXlsx());

const FLAT = { docx: 'fodt', xlsx: 'fods', pptx: 'fodp' };
const outputs = [...SOURCES.map(([name, , target]) => `${name}.${target}`), 'word.docx', 'styled.docx', 'table.xlsx'];
for (const file of outputs) {
  const r = files.convertFile(new Uint8Array(readFileSync(join(office, file))), file, ID, () => {});
  writeFileSync(join(converted, file), r.bytes);
}
const readBack = outputs.map((file) => {
  const [name, ext] = file.split('.');
  return { from: join(converted, file), to: join(back, `${name}.${FLAT[ext]}`) };
});
// The pivot read back as converted, and once more with its pivot table refreshed from the cells.
readBack.push({ from: join(converted, 'pivot.xlsx'), to: join(back, 'pivot-refreshed.fods'), refresh: true });
readBack.push({ from: join(converted, 'table.xlsx'), to: join(back, 'table-recalculated.fods'), refresh: true });
for (const { to } of readBack) rmSync(to, { force: true });
convertAll(profile, work, readBack);

function document(name) {
  const path = readBack.find(({ to }) => to.includes(`/${name}.`)).to;
  const doc = parseXml(readFileSync(path, 'utf8'));
  return { doc, styles: new Styles(doc), body: find(doc, 'office:body')[0] };
}

// Every run of the paragraph is in the output family for each class of characters the format
// names a family for: Word and PowerPoint runs name one per class. A workbook's font has one
// name, which the reader takes for the other classes only where that font is installed.
function assertFamily(styles, paragraph, outer, what, kinds = ['western', 'asian', 'complex']) {
  for (const run of runs(paragraph)) {
    if (!run.text.trim()) continue;
    const chain = [...run.spans.map((s) => ['text', s]), ['paragraph', paragraph.attrs['text:style-name']], ...outer];
    for (const kind of kinds) {
      assert.equal(styles.font(chain, kind), FAMILY, `${what}: ${kind} font of "${run.text}"`);
    }
  }
}

const nonEmpty = (ps) => ps.filter((p) => textOf(p).trim() !== '');

test('the texts chosen are changed by the conversion', () => {
  for (const t of Object.values(TEXT).flat()) assert.notEqual(conv(t), t, t);
});

test('Word: paragraphs, notes, headers and table cells converted, in the output family', () => {
  const { doc, styles, body } = document('writer');
  const texts = nonEmpty(paragraphs(body)).map(textOf);
  const [a, b, c, d] = TEXT.cell.map(conv);
  const para = conv(`${TEXT.para} `) + conv(TEXT.bold);
  assert.deepEqual(texts, [para, conv(TEXT.para), conv(TEXT.note), a, b, c, d, conv(TEXT.para)]);
  for (const p of nonEmpty(paragraphs(body))) assertFamily(styles, p, [], 'body');
  const headers = nonEmpty(paragraphs(find(doc, 'office:master-styles')[0]));
  assert.ok(headers.length > 0, 'a header');
  for (const p of headers) {
    assert.equal(textOf(p), conv(TEXT.header));
    assertFamily(styles, p, [], 'header');
  }
  const tables = find(body, 'table:table');
  assert.equal(tables.length, 1);
  assert.deepEqual(grid(tables[0]).map((row) => row.length), [2, 2]);
  assert.ok(find(body, 'draw:image').length >= 1, 'the picture');
  const comments = find(body, 'office:annotation');
  assert.equal(comments.length, 1);
  assert.equal(textOf(paragraphs(comments[0], { comments: true })[0]), TEXT.comment);
});

test('Word as Word writes it: runs bound to theme fonts, their own or the defaults', () => {
  const { styles, body } = document('word');
  const ps = nonEmpty(paragraphs(body));
  assert.deepEqual(ps.map(textOf), [conv(TEXT.word), conv(TEXT.word)]);
  for (const p of ps) assertFamily(styles, p, [], 'run');
});

test('Word: converted text keeps its size, weight and slant, set on the run or through styles', () => {
  const { styles, body } = document('styled');
  const ps = nonEmpty(paragraphs(body));
  assert.deepEqual(ps.map(textOf), [TEXT.heading, TEXT.strong, TEXT.emphasis, TEXT.slanted].map(conv));
  const complex = (p, name) => {
    const run = runs(p).find((r) => r.text.trim());
    const chain = [...run.spans.map((s) => ['text', s]), ['paragraph', p.attrs['text:style-name']]];
    return styles.textProperty(chain, [name]);
  };
  for (const [p, what] of [[ps[0], 'heading style'], [ps[1], 'run']]) {
    assert.equal(complex(p, 'style:font-size-complex'), '16pt', `${what}: size`);
    assert.equal(complex(p, 'style:font-weight-complex'), 'bold', `${what}: weight`);
    assert.notEqual(complex(p, 'style:font-style-complex'), 'italic', `${what}: slant`);
  }
  for (const [p, what] of [[ps[2], 'character style'], [ps[3], 'run']]) {
    assert.equal(complex(p, 'style:font-style-complex'), 'italic', `${what}: slant`);
    assert.equal(complex(p, 'style:font-size-complex'), '11pt', `${what}: size`);
    assert.notEqual(complex(p, 'style:font-weight-complex'), 'bold', `${what}: weight`);
  }
  for (const p of ps) assertFamily(styles, p, [], 'styled');
});

test('Excel: text cells and rich text converted in the output family; the rest kept', () => {
  const { styles, body } = document('calc');
  const table = find(body, 'table:table')[0];
  const columns = [];
  for (const col of table.children.filter((c) => c.name === 'table:table-column')) {
    const n = Math.min(Number(col.attrs['table:number-columns-repeated'] ?? 1), 64);
    for (let i = 0; i < n; i++) columns.push(col.attrs['table:default-cell-style-name']);
  }
  const cells = grid(table);
  const chainOf = (r, c) => [['table-cell', cells[r][c].attrs['table:style-name'] ?? columns[c]]];
  const cellText = (r, c) => nonEmpty(paragraphs(cells[r][c])).map(textOf).join('\n');
  const checkCell = (r, c, expected) => {
    assert.equal(cellText(r, c), expected, `cell ${r},${c}`);
    for (const p of nonEmpty(paragraphs(cells[r][c]))) {
      assertFamily(styles, p, chainOf(r, c), `cell ${r},${c}`, ['western']);
    }
  };
  checkCell(0, 0, conv(TEXT.sheetText));
  checkCell(1, 0, conv(TEXT.merged));
  checkCell(1, 2, conv(TEXT.richPlain) + conv(TEXT.richBold));
  checkCell(2, 0, conv(TEXT.noted));
  // A default-format cell keeps the size of its neighbours.
  const size = (r, c) => styles.textProperty(chainOf(r, c), ['fo:font-size']);
  assert.equal(size(0, 0), size(0, 1));
  assert.equal(cellText(0, 1), '12');
  assert.match(cells[0][2].attrs['table:formula'] ?? '', /LEN/);
  assert.equal(cells[1][0].attrs['table:number-columns-spanned'], '2');
  assert.equal(cells[1][1].name, 'table:covered-table-cell');
  const comments = find(cells[2][0], 'office:annotation');
  assert.equal(comments.length, 1);
  assert.equal(textOf(paragraphs(comments[0], { comments: true })[0]), TEXT.comment);
});

test('Excel: a pivot keeps its fields and, refreshed, its layout; the items come from the converted cells', () => {
  const [a, b, c] = TEXT.fields;
  const [x, y] = TEXT.items;
  for (const name of ['pivot', 'pivot-refreshed']) {
    const { body } = document(name);
    const pilots = find(body, 'table:data-pilot-table');
    assert.equal(pilots.length, 1, `${name}: one pivot`);
    const fields = find(pilots[0], 'table:data-pilot-field')
      .filter((f) => f.attrs['table:is-data-layout-field'] !== 'true')
      .map((f) => [f.attrs['table:source-field-name'], f.attrs['table:orientation']]);
    assert.deepEqual(fields, [[a, 'row'], [b, 'column'], [c, 'data']], name);
    const [source, target] = find(body, 'table:table').map(grid);
    const cellText = (row, col) => textOf(paragraphs(row[col])[0] ?? { children: [] });
    assert.deepEqual([0, 1, 2].map((col) => cellText(source[0], col)), [a, b, c], `${name}: headers`);
    assert.equal(cellText(source[1], 0), conv(x), `${name}: a converted item`);
    if (name === 'pivot-refreshed') {
      const shown = target.flatMap((row) => row.map((_, col) => cellText(row, col)));
      for (const item of [x, y]) assert.ok(shown.includes(conv(item)), `refreshed pivot shows ${conv(item)}: ${shown}`);
    }
  }
});

test('Excel: table headers convert with the column names, and formulas naming them still compute', () => {
  for (const name of ['table', 'table-recalculated']) {
    const { body } = document(name);
    const ranges = find(body, 'table:database-range').filter((r) => r.attrs['table:target-range-address']?.includes('A1'));
    assert.equal(ranges.length, 1, `${name}: the table`);
    assert.match(ranges[0].attrs['table:target-range-address'], /A1:.*B3$/, `${name}: its range`);
    const cells = grid(find(body, 'table:table')[0]);
    const cellText = (r, c) => textOf(paragraphs(cells[r][c])[0] ?? { children: [] });
    assert.deepEqual([cellText(0, 0), cellText(0, 1)], TEXT.columns.map(conv), `${name}: headers`);
    assert.deepEqual([cellText(1, 0), cellText(2, 0)], TEXT.rows.map(conv), `${name}: body`);
    for (const [r, value] of [[0, '5'], [1, '2'], [2, '5']]) {
      const cell = cells[r][3];
      assert.doesNotMatch(cell.attrs['table:formula'] ?? '', /#REF|#NAME/, `${name}: D${r + 1} ${cell.attrs['table:formula']}`);
      assert.equal(cell.attrs['office:value'], value, `${name}: D${r + 1} ${cell.attrs['table:formula']}`);
    }
  }
});

test('PowerPoint: text box paragraphs converted in the output family; the picture kept', () => {
  const { styles, body } = document('impress');
  const page = find(body, 'draw:page')[0];
  const frames = [...find(page, 'draw:frame'), ...find(page, 'draw:custom-shape')];
  const texts = [];
  let bold = 0;
  for (const frame of frames) {
    const outer = [
      ['presentation', frame.attrs['presentation:style-name']],
      ['graphic', frame.attrs['draw:style-name']],
    ];
    for (const p of nonEmpty(paragraphs(frame))) {
      texts.push(textOf(p));
      assertFamily(styles, p, outer, 'slide');
      // A drawing run's size and weight are one for every script: the bold run stays bold.
      for (const run of runs(p).filter((r) => r.text === conv(TEXT.slideBold))) {
        const chain = [...run.spans.map((s) => ['text', s]), ['paragraph', p.attrs['text:style-name']], ...outer];
        assert.equal(styles.textProperty(chain, ['style:font-weight-complex']), 'bold', 'slide: complex weight');
        bold += 1;
      }
    }
  }
  assert.deepEqual(texts, [conv(`${TEXT.slide} `) + conv(TEXT.slideBold), conv(TEXT.slideSecond)]);
  assert.equal(bold, 1, 'the bold run');
  assert.ok(find(page, 'draw:image').length >= 1, 'the picture');
});
