// What the files module makes of the benchmark documents and of the whole-file fuzz regression
// inputs, one hash per input, so that a change meant to make the module faster can be shown to
// change none of its outputs. Archives are hashed entry by entry (name, then content), leaving
// out the dates the writer stamps; a refusal is hashed as its message.
// Usage: node bench/files/output_hashes.mjs [wasm folder] > hashes.txt, before and after; diff.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { unzipSync } from 'fflate';
import { convertInPieces } from '../convert_in_pieces.mjs';
import { documents } from './documents.mjs';

const root = resolve(new URL('../..', import.meta.url).pathname);
const wasmDir = resolve(process.argv[2] ?? join(root, 'build', 'wasm'));
const { default: factory } = await import(join(wasmDir, 'qarvo_files.mjs'));
const files = await factory({ wasmBinary: readFileSync(join(wasmDir, 'qarvo_files.wasm')) });
const { default: engineFactory } = await import(join(wasmDir, 'qarvo_engine.mjs'));
const engine = await engineFactory({ wasmBinary: readFileSync(join(wasmDir, 'qarvo_engine.wasm')) });
const registry = engine.converterRegistry().map((c) => c.id);

function hashOf(name, bytes, id) {
  const h = createHash('sha256');
  let pieces;
  try {
    pieces = convertInPieces(files, bytes, name, id);
  } catch (e) {
    return h.update(`refused: ${e.message}`).digest('hex');
  }
  const out = Buffer.concat(pieces.map((p) => Buffer.from(p)));
  if (name.toLowerCase().endsWith('.txt')) return h.update(out).digest('hex');
  for (const [entry, content] of Object.entries(unzipSync(out))) h.update(entry).update('\0').update(content);
  return h.digest('hex');
}

const inputs = [];
for (const [name, bytes] of documents()) inputs.push([name, name, bytes, 'knu']);
const dir = mkdtempSync(join(tmpdir(), 'qarvo-hashes-'));
execFileSync('node', [join(root, 'bench/desktop/make_docx.mjs'), join(dir, 'big.docx')]);
inputs.push(['big.docx', 'big.docx', new Uint8Array(readFileSync(join(dir, 'big.docx'))), 'knu']);
rmSync(dir, { recursive: true });
// The whole-file fuzz target's inputs: the first byte picks the name, the second the converter.
const kNames = ['in.txt', 'in.docx', 'in.pptx', 'in.xlsx', 'IN.TXT', 'IN.DOCX', 'IN.PPTX', 'IN.XLSX',
  'in.txt', 'in.docx', 'in.pptx', 'in.xlsx', 'in.doc', 'in.xlsx.x', 'in', 'in.docx '];
const regressions = join(root, 'tests/fuzz/regressions/fuzz_file_conversion');
for (const file of readdirSync(regressions).sort()) {
  const data = readFileSync(join(regressions, file));
  if (data.length < 2) continue;
  inputs.push([file, kNames[data[0] % 16], new Uint8Array(data.subarray(2)), registry[data[1] % registry.length]]);
}
for (const [label, name, bytes, id] of inputs) console.log(`${hashOf(name, bytes, id)}  ${label} (${id})`);
