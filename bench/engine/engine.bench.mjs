// Engine speed: every converter on 100,000-character texts, natively (bench_engine), in the WASM
// module and as JavaScript RegExp replacements the way a browser page would run the tables.
// Usage: node bench/engine/engine.bench.mjs  (after `make build`; QARVO_WASM_DIR and
// QARVO_BENCH_NATIVE point at other build directories).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import {
  alphabetOf, applyMap, applyRegExpList, decodeEscapes, loadModule, mulberry32, randomText,
  readMap, readRows, regExpList, root, ruleListConverters, viaZawgyiConverters,
} from '../../tests/node/rule_tables.mjs';

const length = 100000;
const textDir = join(root, 'build', 'bench-texts');
const native = resolve(process.env.QARVO_BENCH_NATIVE ??
  join(root, 'build', 'native', 'bench', 'engine', 'bench_engine'));

// Characters a user types with the legacy font: the non-Myanmar characters the patterns name
// (for Zawgyi, KBTS and Zwekabin, fonts that draw their glyphs on Myanmar code points, all of
// them).
const typedOf = (rows, myanmarInput = false) =>
  alphabetOf(rows.map((r) => ({ from: r.from, to: '' })))
    .filter((c) => myanmarInput || c < '\u1000' || c > '\u109f');

function kp1Reference() {
  const keys = regExpList(readRows('kp1_rules'));
  const reorderRows = readRows('kp1_reorder_rules');
  const reorder = regExpList(reorderRows);
  const final = regExpList([reorderRows[9]])[0];
  const place = /(?<![\u1000-\u1021])\u1031([\u1000-\u1021])/;
  const placeAll = new RegExp(place.source, 'g');
  return (t) => {
    if (t === '') return t;
    t = applyRegExpList(keys, t);
    while (place.test(t)) t = t.replace(placeAll, '$1\u1031');
    t = applyRegExpList(reorder, t);
    return t.replace(final.pattern, final.to);
  };
}

function karenKbcReference() {
  const map = readMap('karen_kbc_map');
  const letter = /^[\u1000-\u1021\u1027\u103F\u1061\u1065\u1066]/;
  return (t) => {
    const src = [...t];
    const out = new Array(src.length);
    for (let i = 0; i < src.length; i++) {
      const pair = src[i] + (src[i + 1] ?? '');
      if (pair === '==' || pair === '++') {
        out[i] = pair === '==' ? '\u201C' : '\u201D';
        out[++i] = '';
      } else {
        out[i] = map.get(src[i]) ?? src[i];
      }
    }
    for (let i = 0; i + 1 < out.length; i++) {
      if (out[i] === '\u103C' && letter.test(out[i + 1])) {
        out[i] = '';
        out[i + 1] = out[i + 1][0] + '\u103C' + out[i + 1].slice(1);
      }
    }
    return out.join('');
  };
}

const myanmarFonts = new Set(['zawgyi', 'kbts', 'zwekabin']);

// id -> { reference, all: every character of its tables, typed }
function converters() {
  const list = {};
  for (const [id, stem] of Object.entries(ruleListConverters)) {
    const rows = readRows(stem);
    const re = regExpList(rows);
    list[id] = { reference: (t) => applyRegExpList(re, t), all: alphabetOf(rows),
      typed: typedOf(rows, myanmarFonts.has(id)) };
  }
  const zawgyiRows = readRows('zawgyi_rules');
  const zawgyi = regExpList(zawgyiRows);
  for (const [id, stem] of Object.entries(viaZawgyiConverters)) {
    const map = readMap(stem);
    const keys = [...map.keys()];
    list[id] = { reference: (t) => applyRegExpList(zawgyi, applyMap(map, t)),
      all: [...keys, ...alphabetOf(zawgyiRows)], typed: keys };
  }
  const kp1Rows = [...readRows('kp1_rules'), ...readRows('kp1_reorder_rules')];
  list.kp1 = { reference: kp1Reference(), all: alphabetOf(kp1Rows),
    typed: readRows('kp1_rules').flatMap((r) => [...decodeEscapes(r.from)]).filter((c) => c !== '|') };
  const kbcKeys = [...readMap('karen_kbc_map').keys(), '=', '+'];
  list.karenkbc = { reference: karenKbcReference(), all: kbcKeys, typed: kbcKeys };
  return list;
}

function median(f, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    f();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function nativeTimes() {
  if (!existsSync(native)) return {};
  const json = execFileSync(native, ['--benchmark_format=json'], {
    env: { ...process.env, QARVO_BENCH_TEXTS: textDir }, maxBuffer: 1 << 26,
  });
  const times = {};
  for (const b of JSON.parse(json).benchmarks) times[b.name] = b.real_time / 1000;  // us -> ms
  return times;
}

const engine = await loadModule('qarvo_engine.mjs');
const ids = engine.converterRegistry().map((e) => e.id);
const table = converters();
mkdirSync(textDir, { recursive: true });
const texts = {};
for (const id of ids) {
  for (const kind of ['random', 'typed']) {
    const typed = table[id].typed.length > 0 ? table[id].typed : table[id].all;
    const alphabet = kind === 'random' ? table[id].all : typed;
    const text = randomText(mulberry32(1000 + ids.indexOf(id)), alphabet, length);
    texts[`${id}/${kind}`] = text;
    writeFileSync(join(textDir, `${id}.${kind}.txt`), text);
  }
}
const nativeMs = nativeTimes();

const fmt = (x) => (x === undefined ? '   -   ' : x.toFixed(3).padStart(7));
console.log('converter/text         native ms  wasm ms  RegExp ms  RegExp/native  RegExp/wasm  same');
for (const [name, text] of Object.entries(texts)) {
  const id = name.split('/')[0];
  const same = engine.convertText(text, id) === table[id].reference(text);
  const wasm = median(() => engine.convertText(text, id), 15);
  const regexp = median(() => table[id].reference(text), 15);
  const n = nativeMs[name];
  console.log(`${name.padEnd(22)} ${fmt(n)}  ${fmt(wasm)}  ${fmt(regexp)}   ` +
    `${n ? (regexp / n).toFixed(1).padStart(10) : '        -'}   ${(regexp / wasm).toFixed(1).padStart(9)}  ${same ? 'yes' : 'NO'}`);
}
