// The table files read the way a browser page would run them: rule lists as JavaScript RegExp
// global replacements, maps as per-character lookups. Shared by the differential test and the
// engine benchmark, together with the seeded text generator both use.
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const tablesDir = join(root, 'web', 'engine', 'tables');

const rowLine = /^(\d+)\. `([^`]*)` → (?:`([^`]*)`|\(empty\))/;

// Rows of one table file: [{ number, from, to }] in the file's own notation.
export function readRows(stem, dir = tablesDir) {
  const rows = [];
  for (const line of readFileSync(join(dir, `${stem}.txt`), 'utf8').split('\n')) {
    const m = rowLine.exec(line);
    if (m) rows.push({ number: Number(m[1]), from: m[2], to: m[3] ?? '' });
  }
  return rows;
}

export function tableStems(suffix, dir = tablesDir) {
  return readdirSync(dir)
    .filter((f) => f.endsWith(`${suffix}.txt`))
    .map((f) => f.slice(0, -4))
    .sort();
}

export const decodeEscapes = (s) =>
  s.replace(/\\u([0-9A-Fa-f]{4})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));

// A replacement in the tables' notation as a String.prototype.replace template: escapes become
// their characters, and a dollar sign written as an escape stays a plain character.
function replacementTemplate(to) {
  return to.replace(/\\u([0-9A-Fa-f]{4})/g, (_, h) => {
    const c = String.fromCharCode(parseInt(h, 16));
    return c === '$' ? '$$' : c;
  });
}

export function regExpList(rows) {
  return rows.map((r) => ({ pattern: new RegExp(r.from, 'g'), to: replacementTemplate(r.to) }));
}

export function applyRegExpList(list, text) {
  for (const { pattern, to } of list) text = text.replace(pattern, to);
  return text;
}

export function readMap(stem, dir = tablesDir) {
  const map = new Map();
  for (const { from, to } of readRows(stem, dir)) map.set(decodeEscapes(from), decodeEscapes(to));
  return map;
}

export function applyMap(map, text) {
  let out = '';
  for (const c of text) out += map.get(c) ?? c;
  return out;
}

// The characters a list names: escapes, plain characters and small class ranges of its patterns,
// and the characters of its replacements.
export function alphabetOf(rows) {
  const chars = new Set();
  for (const { from, to } of rows) {
    for (const m of from.matchAll(/\\u([0-9A-Fa-f]{4})-\\u([0-9A-Fa-f]{4})/g)) {
      const lo = parseInt(m[1], 16);
      const hi = parseInt(m[2], 16);
      if (hi - lo <= 256) for (let c = lo; c <= hi; c++) chars.add(String.fromCharCode(c));
    }
    for (const c of decodeEscapes(from.replace(/\\[\\fnrj]/g, ''))) chars.add(c);
    for (const c of decodeEscapes(to.replace(/\$(\d|<\w+>)/g, ''))) chars.add(c);
  }
  return [...chars];
}

export { rng as mulberry32 } from '../../bench/seeded_random.mjs';

const separators = [' ', ' ', ' ', '\n', '\r\n', '\t'];

// Words of 1 to 8 characters of the alphabet, separated by spaces and line breaks.
export function randomText(random, alphabet, length) {
  let s = '';
  while (s.length < length) {
    const n = 1 + Math.floor(random() * 8);
    for (let k = 0; k < n; k++) s += alphabet[Math.floor(random() * alphabet.length)];
    s += separators[Math.floor(random() * separators.length)];
  }
  return s.slice(0, length);
}

export function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

// Modules are taken from build/wasm, or from QARVO_WASM_DIR for a build directory of one's own.
export async function loadModule(relativePath) {
  const dir = resolve(process.env.QARVO_WASM_DIR ?? join(root, 'build', 'wasm'));
  const path = join(dir, relativePath);
  const wasmBinary = readFileSync(path.replace(/\.mjs$/, '.wasm'));
  return (await import(pathToFileURL(path).href)).default({ wasmBinary });
}

// Rule-list converters by id, and the two that map onto Zawgyi first.
export const ruleListConverters = {
  knu: 'knu_rules',
  newkaren: 'new_karen_rules',
  sawkanyaw: 'saw_kanyaw_rules',
  sawcfcr: 'sawcfcr_rules',
  ydn: 'ydn_rules',
  kbts: 'kbts_rules',
  sawmu: 'sawmu_rules',
  sbo: 'sbo_rules',
  zwekabin: 'zwekabin_rules',
  zawgyi: 'zawgyi_rules',
};
export const viaZawgyiConverters = { wininnwa: 'wininnwa_map', wwinburmese: 'wwin_burmese_map' };
