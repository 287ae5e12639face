// The engine module as the page uses it: registry, conversion by id, errors, output fonts, and
// text that must come back whole (characters outside the BMP, NUL, unpaired surrogates).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadModule } from './rule_tables.mjs';

const engine = await loadModule('qarvo_engine.mjs');
const ids = engine.converterRegistry().map((e) => e.id);

test('registry lists converters as {id, name}, knu first', () => {
  const registry = engine.converterRegistry();
  assert.equal(registry.length, 14);
  assert.deepEqual(registry[0], { id: 'knu', name: 'KNU' });
  for (const e of registry) assert.equal(typeof e.name, 'string');
});

test('convertText converts, and gives the empty text for the empty text', () => {
  assert.equal(engine.convertText('u', 'knu'), '\u1000');
  for (const id of ids) assert.equal(engine.convertText('', id), '', id);
});

test('an unknown id throws an Error that names it', () => {
  for (const id of ['Zawgyi', '', 'nope']) {
    assert.throws(() => engine.convertText('abc', id),
      (e) => e instanceof Error && e.message.includes(`"${id}"`), id);
  }
});

test('outputFontFor', () => {
  const cases = [['kp1', 'Velmarith 1.2'], ['wwinburmese', 'Velmarith 1.2'],
    ['knu', 'KarenKBC Unicode'], ['Zawgyi', 'KarenKBC Unicode'], ['', 'KarenKBC Unicode']];
  for (const [id, font] of cases) assert.equal(engine.outputFontFor(id), font, id);
});

test('text no rule names comes back whole through every converter', () => {
  const pieces = ['\u{1F600}', '\u0000', '\ud800', '\udc00', '\ufeff'];
  for (const id of ids) {
    for (const p of pieces) {
      // short and long: long texts take the module's fast string road, which must neither
      // replace a surrogate nor drop a leading U+FEFF
      for (const spaces of [40, 400]) {
        const text = p + ' '.repeat(spaces) + p;
        assert.equal(engine.convertText(text, id), text, `${id} ${JSON.stringify(p)} ${spaces}`);
      }
    }
  }
});

test('convertKarenKbcSegments returns one text per segment', () => {
  const segments = ['u', '', 'c u'];
  const out = engine.convertKarenKbcSegments(segments);
  assert.equal(out.length, 3);
  assert.equal(out.join(''), engine.convertText(segments.join(''), 'karenkbc'));
  assert.deepEqual(engine.convertKarenKbcSegments([]), []);
});
