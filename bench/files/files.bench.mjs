// File conversion in the WASM files module, as the page runs it: generated documents of about
// 5 MB (the synthetic Word document bench_files uses natively, and Word, PowerPoint and Excel
// files written the way office programs write them), each converted in one call next to the
// floor of inflating every entry and converting every text with the engine module, each figure
// beside its goal.
// Usage: node bench/files/files.bench.mjs [case]  (after `make build`; QARVO_WASM_DIR points
// elsewhere).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { unzipSync, zipSync, strFromU8 } from 'fflate';
import { convertInPieces } from '../convert_in_pieces.mjs';
import { docx, officeDocx, officePptx, officeXlsx } from './documents.mjs';

const root = resolve(new URL('../..', import.meta.url).pathname);
const wasmDir = process.env.QARVO_WASM_DIR ?? join(root, 'build', 'wasm');

async function load(name) {
  const { default: factory } = await import(join(wasmDir, `${name}.mjs`));
  return factory({ wasmBinary: readFileSync(join(wasmDir, `${name}.wasm`)) });
}

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function time(f, runs = 3) {
  const ms = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    f();
    ms.push(performance.now() - t);
  }
  return median(ms);
}

// Each case in a fresh module, so that its memory (which only grows) is the conversion's own
// peak: the module's size after the run less its size before, plus the pieces it handed out.
// The timed runs convert in the same module one after another; the growth after the first one is
// printed beside it, so that memory a conversion leaves in the way of the next one shows.
// The floor, in the same process: Node's zlib inflating every entry and the engine module
// converting every text between tags.
async function measure(name, kind, bytes, engine) {
  const files = await load('qarvo_files');
  const before = files.HEAP8.buffer.byteLength;
  let outSize = 0;
  let first;
  const convert = time(() => {
    outSize = convertInPieces(files, bytes, `bench.${kind}`).reduce((n, p) => n + p.length, 0);
    first ??= files.HEAP8.buffer.byteLength - before;
  });
  const grown = files.HEAP8.buffer.byteLength - before;
  let largest = 0;
  const floor = time(() => {
    for (const data of Object.values(unzipSync(bytes))) {
      largest = Math.max(largest, data.length);
      const part = strFromU8(data);
      for (const m of part.matchAll(/>([^<]+)</g)) engine.convertText(m[1], 'knu');
    }
  });
  const goal = bytes.length + outSize + 2 * largest;
  const mb = (n) => (n / 1e6).toFixed(0);
  console.log(`${name}: ${(bytes.length / 1e6).toFixed(1)} MB in, ${(outSize / 1e6).toFixed(1)} MB out\n` +
    `  time   ${convert.toFixed(0)} ms, goal <= floor ${floor.toFixed(0)} ms (ratio ${(convert / floor).toFixed(2)}x)\n` +
    `  memory module grew ${mb(grown)} MB + pieces ${mb(outSize)} MB = ${mb(grown + outSize)} MB, ` +
    `goal <= ${mb(goal)} MB (input + output + 2 x largest part ${(largest / 1e6).toFixed(1)} MB); ` +
    `after the first run the module had grown ${mb(first)} MB`);
}

const engine = await load('qarvo_engine');
const only = process.argv[2];
const cases = [
  ['docx (synthetic)', 'docx', () => docx()],
  ['docx (office)', 'docx', () => zipSync(officeDocx(), { level: 6 })],
  ['pptx (office)', 'pptx', () => zipSync(officePptx(), { level: 6 })],
  ['xlsx (office)', 'xlsx', () => zipSync(officeXlsx(), { level: 6 })],
];
for (const [name, kind, make] of cases) {
  if (only && !name.includes(only)) continue;
  await measure(name, kind, make(), engine);
}
