// Differential test: every rule list of web/engine/tables run by JavaScript RegExp and by our
// engine on seeded random texts over the list's own characters; then whole converters the same
// way. Texts are BMP only, where RegExp without the u flag speaks the rule language exactly.
// Beside the random texts, each row gets texts drawn from its own pattern, so that every row the
// list can reach changes some text and a wrong one shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  alphabetOf, applyMap, applyRegExpList, firstDifference, loadModule, mulberry32, randomText,
  readMap, readRows, regExpList, ruleListConverters, tableStems, viaZawgyiConverters,
} from './rule_tables.mjs';
import { rowTexts } from './differential_samples.mjs';

const textsPerList = 2000;
const textsPerConverter = 400;
const textsPerRow = 16;
const extra = [' ', '\n', '\r', '\f', 'a', 'Z', '0', '.'];

const lists = await loadModule('test/qarvo_rule_lists.mjs');
const engine = await loadModule('qarvo_engine.mjs');

function report(what, seed, text, expected, actual) {
  const at = firstDifference(expected, actual);
  const escape = (s) => JSON.stringify(s).replace(/[\u0080-\uffff]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0')}`);
  return `${what}, seed ${seed}: first difference at ${at}\n` +
    `  text     ${escape(text)}\n  RegExp   ${escape(expected)}\n  engine   ${escape(actual)}`;
}

function compare(what, alphabet, count, reference, ours, rows) {
  for (let seed = 1; seed <= count; seed++) {
    const random = mulberry32(seed);
    const length = seed === count ? 20000 : Math.floor(random() * 200);
    const text = randomText(random, alphabet, length);
    const expected = reference(text);
    const actual = ours(text);
    if (expected !== actual) assert.fail(report(what, seed, text, expected, actual));
  }
  const texts = rowTexts(rows, mulberry32(count), alphabet, randomText, textsPerRow);
  texts.forEach((text, k) => {
    const expected = reference(text);
    const actual = ours(text);
    const row = rows[Math.floor(k / textsPerRow)].number;
    if (expected !== actual) assert.fail(report(`${what} (row ${row})`, k, text, expected, actual));
  });
}

for (const stem of tableStems('_rules')) {
  test(`rule list ${stem} matches RegExp`, () => {
    const rows = readRows(stem);
    assert.ok(rows.length > 0, `${stem} has no rows`);
    const reference = regExpList(rows);
    const ours = new lists.RuleList(rows.map((r) => [r.from, r.to]));
    try {
      compare(stem, [...alphabetOf(rows), ...extra], textsPerList,
        (t) => applyRegExpList(reference, t), (t) => ours.apply(t), rows);
    } finally {
      ours.delete();
    }
  });
}

for (const [id, stem] of Object.entries(ruleListConverters)) {
  test(`converter ${id} matches RegExp`, () => {
    const rows = readRows(stem);
    const reference = regExpList(rows);
    compare(id, [...alphabetOf(rows), ...extra], textsPerConverter,
      (t) => applyRegExpList(reference, t), (t) => engine.convertText(t, id), rows);
  });
}

for (const [id, stem] of Object.entries(viaZawgyiConverters)) {
  test(`converter ${id} matches its map and the Zawgyi RegExp list`, () => {
    const map = readMap(stem);
    const zawgyiRows = readRows('zawgyi_rules');
    const zawgyi = regExpList(zawgyiRows);
    const alphabet = [...map.keys(), ...alphabetOf(zawgyiRows).slice(0, 20), ...extra];
    compare(id, alphabet, textsPerConverter,
      (t) => applyRegExpList(zawgyi, applyMap(map, t)), (t) => engine.convertText(t, id),
      zawgyiRows);
  });
}
