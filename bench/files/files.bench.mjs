// File conversion in the WASM files module, as the page runs it: a generated Word document of
// about 5 MB (the shape bench_files uses natively), converted in one call, next to the floor of
// inflating its part and converting every text with the engine module.
// Usage: node bench/files/files.bench.mjs  (after `make build`; QARVO_WASM_DIR points elsewhere).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { unzipSync, zipSync, strToU8, strFromU8 } from 'fflate';

const root = resolve(new URL('../..', import.meta.url).pathname);
const wasmDir = process.env.QARVO_WASM_DIR ?? join(root, 'build', 'wasm');

async function load(name) {
  const { default: factory } = await import(join(wasmDir, `${name}.mjs`));
  return factory({ wasmBinary: readFileSync(join(wasmDir, `${name}.wasm`)) });
}

function rng(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function words(next, n) {
  let s = '';
  for (let i = 0; i < n; i++) {
    s += String.fromCharCode(97 + Math.floor(next() * 26));
    if (next() < 1 / 6) s += ' ';
  }
  return s;
}

function docx() {
  const next = rng(7);
  const w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const body = [];
  for (let i = 0; i < 100000; i++) {
    body.push(`<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>${words(next, 40)}</w:t></w:r>` +
      `<w:r><w:t>${words(next, 20)}</w:t></w:r></w:p>`);
  }
  const xml = `<w:document ${w}><w:body>${body.join('')}</w:body></w:document>`;
  return zipSync({ 'word/document.xml': strToU8(xml) }, { level: 6 });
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

const files = await load('qarvo_files');
const engine = await load('qarvo_engine');
const bytes = docx();
let outSize = 0;
const convert = time(() => {
  outSize = files.convertFile(bytes, 'bench.docx', 'knu', () => {}).bytes.length;
});
const floor = time(() => {
  const part = strFromU8(unzipSync(bytes)['word/document.xml']);
  for (const m of part.matchAll(/>([^<]+)</g)) engine.convertText(m[1], 'knu');
});
console.log(`docx ${(bytes.length / 1e6).toFixed(1)} MB in, ${(outSize / 1e6).toFixed(1)} MB out: ` +
  `convert ${convert.toFixed(0)} ms, floor ${floor.toFixed(0)} ms, ratio ${(convert / floor).toFixed(1)}x`);
