// Kp1 and KarenKBC run by the step-by-step references of converters_reference.mjs and by our
// engine module on seeded random texts over their keys; KarenKBC also on random cuts into
// segments, since its pairs and medial move look across segment boundaries.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { karenKbcReference, kp1Reference } from './converters_reference.mjs';
import {
  alphabetOf, firstDifference, loadModule, mulberry32, randomText, readMap, readRows,
} from './rule_tables.mjs';
import { rowTexts } from './differential_samples.mjs';

const engine = await loadModule('qarvo_engine.mjs');
const count = 400;
const extra = [' ', '\n', '\r', 'a', 'u', '0', '.', '\u1031', '\u1000', '\u1040'];

function check(what, seed, text, expected, actual) {
  if (expected === actual) return;
  const at = firstDifference(expected, actual);
  assert.fail(`${what}, seed ${seed}: first difference at ${at}\n  text ${JSON.stringify(text)}\n` +
    `  reference ${JSON.stringify(expected)}\n  engine    ${JSON.stringify(actual)}`);
}

test('kp1 matches its step-by-step reference', () => {
  const reference = kp1Reference();
  const rows = [...readRows('kp1_rules'), ...readRows('kp1_reorder_rules')];
  const alphabet = [...alphabetOf(rows), ...extra];
  for (let seed = 1; seed <= count; seed++) {
    const random = mulberry32(seed);
    const text = randomText(random, alphabet, seed === count ? 20000 : Math.floor(random() * 200));
    check('kp1', seed, text, reference(text), engine.convertText(text, 'kp1'));
  }
  // Texts drawn from each row's own pattern, so that a wrong row shows.
  rowTexts(rows, mulberry32(count), alphabet, randomText, 16).forEach((text, k) => {
    check(`kp1 row text ${k}`, count, text, reference(text), engine.convertText(text, 'kp1'));
  });
});

test('karenkbc matches its step-by-step reference, whole and in segments', () => {
  const reference = karenKbcReference();
  // The characters that look at a neighbour come often, so pairs and moves meet boundaries.
  const alphabet = [...readMap('karen_kbc_map').keys(), '=', '=', '+', '+', 'B', 'B', 'j', ...extra];
  for (let seed = 1; seed <= count; seed++) {
    const random = mulberry32(seed);
    const text = randomText(random, alphabet, seed === count ? 20000 : Math.floor(random() * 200));
    check('karenkbc', seed, text, reference([text])[0], engine.convertText(text, 'karenkbc'));
    const segments = [];
    for (let start = 0; start < text.length;) {
      const take = Math.floor(random() * 5);
      segments.push(text.slice(start, start + take));
      start += take;
    }
    const expected = reference(segments);
    const actual = engine.convertKarenKbcSegments(segments);
    assert.equal(actual.length, expected.length);
    expected.forEach((e, k) => check(`karenkbc segment ${k}`, seed, segments[k], e, actual[k]));
  }
});
