// Texts that a rule's own pattern matches, drawn at random from the pattern: random texts over a
// list's characters seldom spell out a pattern of three or four given characters, so without
// these a wrong row of that kind would pass the differential test unseen. Lookarounds, anchors
// and word boundaries add nothing; a negated class or \W, \D, \S draws from the given alphabet.
function parse(pattern) {
  let at = 0;
  const peek = () => pattern[at];
  const escapeClass = { d: '0123456789', s: ' \t\n\r\f', w: 'abcxyzABC_019' };

  function escape() {
    const c = pattern[at++];
    if (c === 'u') {
      const ch = String.fromCharCode(parseInt(pattern.slice(at, at + 4), 16));
      at += 4;
      return { set: [ch] };
    }
    if (c in escapeClass) return { set: [...escapeClass[c]] };
    if ('DSW'.includes(c)) return { not: [...escapeClass[c.toLowerCase()]] };
    if (c === 'b' || c === 'B') return { empty: true };
    if (/[1-9]/.test(c)) return { back: Number(c) };
    if (c === 'k' && peek() === '<') {
      const end = pattern.indexOf('>', at);
      const name = pattern.slice(at + 1, end);
      at = end + 1;
      return { backName: name };
    }
    const plain = { n: '\n', r: '\r', t: '\t', f: '\f', v: '\v', 0: '\0' };
    return { set: [plain[c] ?? c] };
  }

  function classItem() {
    if (peek() === '\\') {
      at++;
      const e = escape();
      return e.set ?? [];
    }
    return [pattern[at++]];
  }

  function charClass() {
    const negated = peek() === '^';
    if (negated) at++;
    const members = [];
    let first = true;
    while (at < pattern.length && (peek() !== ']' || first)) {
      first = false;
      const lo = classItem();
      if (peek() === '-' && pattern[at + 1] !== ']' && lo.length === 1) {
        at++;
        const hi = classItem();
        for (let c = lo[0].charCodeAt(0); c <= hi[0].charCodeAt(0); c++) {
          members.push(String.fromCharCode(c));
        }
      } else {
        members.push(...lo);
      }
    }
    at++;
    return negated ? { not: members } : { set: members };
  }

  function atom(groups) {
    const c = pattern[at++];
    if (c === '\\') return escape();
    if (c === '[') return charClass();
    if (c === '.') return { not: ['\n', '\r', '\u2028', '\u2029'] };
    if (c === '^' || c === '$') return { empty: true };
    if (c === '(') {
      let index = null;
      let name = null;
      let look = false;
      if (peek() === '?') {
        at++;
        if (peek() === ':') {
          at++;
        } else if (peek() === '<' && pattern[at + 1] !== '=' && pattern[at + 1] !== '!') {
          const end = pattern.indexOf('>', at);
          name = pattern.slice(at + 1, end);
          at = end + 1;
          index = ++groups.count;
        } else {
          look = true;
          at += peek() === '<' ? 2 : 1;
        }
      } else {
        index = ++groups.count;
      }
      const inner = alternatives(groups);
      at++;
      return look ? { empty: true } : { group: inner, index, name };
    }
    return { set: [c] };
  }

  function quantified(groups) {
    const a = atom(groups);
    let min = 1;
    let max = 1;
    const q = peek();
    if (q === '?' || q === '*' || q === '+') {
      at++;
      [min, max] = q === '?' ? [0, 1] : q === '*' ? [0, 3] : [1, 3];
    } else if (q === '{' && /^\{\d+(,\d*)?\}/.test(pattern.slice(at))) {
      const m = /^\{(\d+)(?:(,)(\d*))?\}/.exec(pattern.slice(at));
      at += m[0].length;
      min = Number(m[1]);
      max = m[2] ? (m[3] ? Number(m[3]) : min + 2) : min;
    }
    if (peek() === '?' && (q === '?' || q === '*' || q === '+' || q === '{')) at++;
    return { ...a, min, max };
  }

  function sequence(groups) {
    const items = [];
    while (at < pattern.length && peek() !== '|' && peek() !== ')') items.push(quantified(groups));
    return items;
  }

  function alternatives(groups) {
    const out = [sequence(groups)];
    while (peek() === '|') {
      at++;
      out.push(sequence(groups));
    }
    return out;
  }

  return alternatives({ count: 0 });
}

function draw(tree, random, alphabet) {
  const pick = (xs) => xs[Math.floor(random() * xs.length)];
  const captured = {};
  const named = {};
  function one(node) {
    if (node.empty) return '';
    if (node.set) return pick(node.set);
    if (node.not) {
      const allowed = alphabet.filter((c) => !node.not.includes(c));
      return allowed.length ? pick(allowed) : '';
    }
    if (node.back) return captured[node.back] ?? '';
    if (node.backName) return named[node.backName] ?? '';
    const text = alternatives(node.group);
    if (node.index) captured[node.index] = text;
    if (node.name) named[node.name] = text;
    return text;
  }
  function alternatives(alts) {
    let out = '';
    for (const item of pick(alts)) {
      const times = item.min + Math.floor(random() * (item.max - item.min + 1));
      for (let k = 0; k < times; k++) out += one(item);
    }
    return out;
  }
  return alternatives(tree);
}

// `count` texts for each row: a draw from its pattern between short random words, and a few
// draws from the patterns of the rows next to it, whose conditions often border on its own.
export function rowTexts(rows, random, alphabet, randomText, count) {
  const trees = rows.map((r) => parse(r.from));
  const texts = [];
  rows.forEach((row, k) => {
    for (let n = 0; n < count; n++) {
      let text = randomText(random, alphabet, Math.floor(random() * 6));
      text += draw(trees[k], random, alphabet);
      if (n % 4 === 3 && k + 1 < rows.length) text += draw(trees[k + 1], random, alphabet);
      text += randomText(random, alphabet, Math.floor(random() * 6));
      texts.push(text);
    }
  });
  return texts;
}
