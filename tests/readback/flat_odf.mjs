// Flat ODF as the office suite writes it back: a small XML reader, the document's styles with
// the font each resolves to, and the paragraphs, runs and cells a user sees.

const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function decode(s) {
  return s.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (m, e) => {
    if (e[0] !== '#') return ENTITIES[e] ?? m;
    return String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
  });
}

// Elements as { name, attrs, children }, children being elements or strings. Enough for the
// well-formed output of one writer: no document type, no entities beyond the predefined ones.
export function parseXml(text) {
  const root = { name: '#document', attrs: {}, children: [] };
  const stack = [root];
  const tag = /<!--[\s\S]*?-->|<\?[\s\S]*?\?>|<!\[CDATA\[([\s\S]*?)\]\]>|<(\/?)([^\s/>]+)([^>]*?)(\/?)>|([^<]+)/g;
  const attr = /([^\s=]+)\s*=\s*("([^"]*)"|'([^']*)')/g;
  for (let m; (m = tag.exec(text)); ) {
    const top = stack[stack.length - 1];
    if (m[1] !== undefined) top.children.push(m[1]);
    else if (m[6] !== undefined) top.children.push(decode(m[6]));
    else if (m[3] === undefined) continue;
    else if (m[2] === '/') stack.pop();
    else {
      const el = { name: m[3], attrs: {}, children: [] };
      for (let a; (a = attr.exec(m[4])); ) el.attrs[a[1]] = decode(a[3] ?? a[4]);
      top.children.push(el);
      if (m[5] !== '/') stack.push(el);
    }
  }
  return root;
}

export function* walk(node, skip = () => false) {
  for (const c of node.children) {
    if (typeof c === 'string') continue;
    yield c;
    if (!skip(c)) yield* walk(c, skip);
  }
}

export const find = (node, name) => [...walk(node)].filter((e) => e.name === name);

// What a reader shows of the text properties: each class of characters has its family.
const FONT_ATTRS = {
  western: ['style:font-name', 'fo:font-family'],
  asian: ['style:font-name-asian', 'style:font-family-asian'],
  complex: ['style:font-name-complex', 'style:font-family-complex'],
};

export class Styles {
  constructor(doc) {
    this.styles = new Map();
    this.defaults = new Map();
    this.faces = new Map();
    for (const e of walk(doc)) {
      if (e.name === 'style:style') this.styles.set(`${e.attrs['style:family']}/${e.attrs['style:name']}`, e);
      if (e.name === 'style:default-style') this.defaults.set(e.attrs['style:family'], e);
      if (e.name === 'style:font-face') this.faces.set(e.attrs['style:name'], e.attrs['svg:font-family']);
    }
  }

  // The first value of any of the attributes in the text properties along the chain: each
  // [family, name] with its parents, then the families' default styles.
  textProperty(chain, names) {
    const own = (style) => {
      const props = style?.children.find((c) => c.name === 'style:text-properties');
      for (const n of names) if (props?.attrs[n] !== undefined) return props.attrs[n];
      return undefined;
    };
    for (const [family, name] of chain) {
      const seen = new Set();
      for (let s = this.styles.get(`${family}/${name}`); s && !seen.has(s); ) {
        seen.add(s);
        const v = own(s);
        if (v !== undefined) return v;
        s = this.styles.get(`${family}/${s.attrs['style:parent-style-name']}`);
      }
    }
    for (const [family] of chain) {
      const v = own(this.defaults.get(family));
      if (v !== undefined) return v;
    }
    return undefined;
  }

  font(chain, kind) {
    const v = this.textProperty(chain, FONT_ATTRS[kind]);
    if (v === undefined) return undefined;
    const family = this.faces.get(v) ?? v;
    return family.replace(/^['"]|['"]$/g, '');
  }
}

const SEPARATE = new Set(['text:note', 'office:annotation', 'draw:frame', 'draw:custom-shape']);

// The runs of a paragraph: its text in pieces, each with the text styles around it (innermost
// first). Notes, comments and frames inside it are paragraphs of their own.
export function runs(paragraph) {
  const out = [];
  const visit = (node, spans) => {
    for (const c of node.children) {
      if (typeof c === 'string') {
        if (c.length) out.push({ text: c, spans });
      } else if (c.name === 'text:span') visit(c, [c.attrs['text:style-name'], ...spans]);
      else if (c.name === 'text:s') out.push({ text: ' '.repeat(Number(c.attrs['text:c'] ?? 1)), spans });
      else if (c.name === 'text:tab') out.push({ text: '\t', spans });
      else if (c.name === 'text:line-break') out.push({ text: '\n', spans });
      else if (!SEPARATE.has(c.name)) visit(c, spans);
    }
  };
  visit(paragraph, []);
  return out;
}

export const textOf = (paragraph) => runs(paragraph).map((r) => r.text).join('');

// Paragraphs below a node, comments' own left out unless asked for.
export function paragraphs(node, { comments = false } = {}) {
  const skip = (e) => !comments && e.name === 'office:annotation';
  return [...walk(node, skip)].filter((e) => e.name === 'text:p' || e.name === 'text:h');
}

// A sheet's cells by row and column, repeated cells expanded (up to a bound: a writer repeats an
// empty cell to the sheet's end).
export function grid(table) {
  const rows = [];
  for (const row of table.children.filter((c) => c.name === 'table:table-row')) {
    const cells = [];
    for (const cell of row.children) {
      if (cell.name !== 'table:table-cell' && cell.name !== 'table:covered-table-cell') continue;
      const n = Math.min(Number(cell.attrs['table:number-columns-repeated'] ?? 1), 64);
      for (let i = 0; i < n; i++) cells.push(cell);
    }
    const n = Math.min(Number(row.attrs['table:number-rows-repeated'] ?? 1), 64);
    for (let i = 0; i < n; i++) rows.push(cells);
  }
  return rows;
}
