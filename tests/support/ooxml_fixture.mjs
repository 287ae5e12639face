// The Office packages the Node tests, the browser tests, the read-back suite and the benchmarks
// build by hand: a zip writer over Node's own zlib (deflated or stored entries, and sizes declared
// in ZIP64 extra fields whatever the entries really hold), the namespaces, relationships, content
// types and the frame of a one-sheet workbook, so that each fixture writes only what it is about.
import { deflateRawSync, crc32 } from 'node:zlib';

export const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
export const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
export const P = 'http://schemas.openxmlformats.org/presentationml/2006/main';
export const S = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
export const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
export const PKG = 'http://schemas.openxmlformats.org/package/2006/relationships';
export const TYPES = 'http://schemas.openxmlformats.org/package/2006/content-types';
export const XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

// One relationship of an officeDocument `type` ("worksheet", "styles"...).
export const relationship = (id, type, target) =>
  `<Relationship Id="${id}" Type="${R}/${type}" Target="${target}"/>`;

// list: [[id, type, target]]; `declaration` goes before the root.
export const relationships = (list, declaration = '') =>
  `${declaration}<Relationships xmlns="${PKG}">${list.map((r) => relationship(...r)).join('')}</Relationships>`;

// The two defaults every package here has, then overrides: [[part name, content type]].
export const contentTypes = (overrides, declaration = '') =>
  `${declaration}<Types xmlns="${TYPES}">` +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  overrides.map(([part, type]) => `<Override PartName="${part}" ContentType="${type}"/>`).join('') +
  '</Types>';

// A workbook of one sheet "S", as name → text: the package's relationship to it, the workbook and
// its relationships (to a style sheet only when there is one), then the parts given whole.
export function workbookFrame({ styles, strings, sheet }) {
  const files = {
    '_rels/.rels': relationships([['rId1', 'officeDocument', 'xl/workbook.xml']]),
    'xl/workbook.xml': `<workbook xmlns="${S}" xmlns:r="${R}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    'xl/_rels/workbook.xml.rels': relationships([
      ['rId1', 'worksheet', 'worksheets/sheet1.xml'],
      ['rId2', 'sharedStrings', 'sharedStrings.xml'],
      ...(styles === undefined ? [] : [['rId3', 'styles', 'styles.xml']]),
    ]),
  };
  if (styles !== undefined) files['xl/styles.xml'] = styles;
  files['xl/sharedStrings.xml'] = strings;
  files['xl/worksheets/sheet1.xml'] = sheet;
  return files;
}

const SATURATED = 0xffffffff;
const enc = new TextEncoder();

// entries: [{ name, data (string or bytes), store?, declared? }]. `declared` (a BigInt)
// replaces the uncompressed size in the directory record, written in a ZIP64 extra field with
// saturated 32-bit fields, as a ZIP64 writer records it.
export function zip(entries) {
  const local = [];
  const central = [];
  let offset = 0;
  for (const { name, data, store = false, declared } of entries) {
    const n = enc.encode(name);
    const plain = typeof data === 'string' ? enc.encode(data) : data;
    const packed = store ? plain : deflateRawSync(plain, { level: 9 });
    const crc = crc32(plain);
    const method = store ? 0 : 8;
    const head = new DataView(new ArrayBuffer(30));
    head.setUint32(0, 0x04034b50, true);
    head.setUint16(4, 20, true);
    head.setUint16(8, method, true);
    head.setUint32(14, crc, true);
    head.setUint32(18, packed.length, true);
    head.setUint32(22, declared === undefined ? plain.length : SATURATED, true);
    head.setUint16(26, n.length, true);
    const extra = new DataView(new ArrayBuffer(declared === undefined ? 0 : 12));
    if (declared !== undefined) {
      extra.setUint16(0, 0x0001, true);
      extra.setUint16(2, 8, true);
      extra.setBigUint64(4, declared, true);
    }
    const dir = new DataView(new ArrayBuffer(46));
    dir.setUint32(0, 0x02014b50, true);
    dir.setUint16(4, 45, true);
    dir.setUint16(6, 20, true);
    dir.setUint16(10, method, true);
    dir.setUint32(16, crc, true);
    dir.setUint32(20, packed.length, true);
    dir.setUint32(24, declared === undefined ? plain.length : SATURATED, true);
    dir.setUint16(28, n.length, true);
    dir.setUint16(30, extra.byteLength, true);
    dir.setUint32(42, offset, true);
    local.push(new Uint8Array(head.buffer), n, packed);
    central.push(new Uint8Array(dir.buffer), n, new Uint8Array(extra.buffer));
    offset += 30 + n.length + packed.length;
  }
  const dirSize = central.reduce((s, p) => s + p.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, dirSize, true);
  end.setUint32(16, offset, true);
  const parts = [...local, ...central, new Uint8Array(end.buffer)];
  const out = new Uint8Array(parts.reduce((s, p) => s + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
