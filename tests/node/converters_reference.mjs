// The two converters that are more than a rule list or a map, written out step by step the way a
// browser page would run them: Kp1 with its RegExp lists and the repeated U+1031 placement, and
// the KarenKBC mapper over a flat list of units. Used by the converter differential test.
import { applyRegExpList, readMap, readRows, regExpList } from './rule_tables.mjs';

const placementTest = /(?<![\u1000-\u1021])\u1031([\u1000-\u1021])/;
const placement = /(?<![\u1000-\u1021])\u1031([\u1000-\u1021])/g;

export function kp1Reference() {
  const keys = regExpList(readRows('kp1_rules'));
  const reorder = regExpList(readRows('kp1_reorder_rules'));
  const finalRow = [reorder[9]];
  return (text) => {
    if (text === '') return '';
    let t = applyRegExpList(keys, text);
    while (placementTest.test(t)) t = t.replace(placement, '$1\u1031');
    t = applyRegExpList(reorder, t);
    return applyRegExpList(finalRow, t);
  };
}

const letter = /^[\u1000-\u1021\u1027\u103F\u1061\u1065\u1066]/u;

export function karenKbcReference() {
  const map = readMap('karen_kbc_map');
  return (segments) => {
    const units = [];
    segments.forEach((segment, k) => {
      for (const source of segment) units.push({ source, segment: k, output: '' });
    });
    const n = units.length;
    for (let i = 0; i < n;) {
      const pair = i + 1 < n ? units[i].source + units[i + 1].source : '';
      if (pair === '==' || pair === '++') {
        units[i].output = pair === '==' ? '\u201C' : '\u201D';
        units[i + 1].output = '';
        i += 2;
      } else {
        units[i].output = map.get(units[i].source) ?? units[i].source;
        i += 1;
      }
    }
    for (let i = 0; i + 1 < n; i++) {
      const next = units[i + 1].output;
      if (units[i].output === '\u103C' && letter.test(next)) {
        const [first, ...rest] = next;
        units[i].output = '';
        units[i + 1].output = first + '\u103C' + rest.join('');
      }
    }
    const result = segments.map(() => '');
    for (const unit of units) result[unit.segment] += unit.output;
    return result;
  };
}
