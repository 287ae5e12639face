// Writes a Word document shaped like one a word processor saves after years of editing: about
// 500,000 short runs, each carrying its own run properties and revision marks, packed to just
// under the 5 MB limit. Usage: node make_docx.mjs <out.docx>
import { writeFileSync } from 'node:fs';
import { strToU8, zipSync } from 'fflate';
import { R, W, contentTypes, relationships } from '../../tests/support/ooxml_fixture.mjs';
import { rng } from '../seeded_random.mjs';

const RUNS = 500000;
const RUNS_PER_PARAGRAPH = 10;
const LIMIT = 5242880;

// Legacy Karen text is typed on Latin keys: short words over the letters and marks a user types.
const KEYS = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ;:[]{}/?<>';
function word(next) {
  let s = '';
  const n = 2 + Math.floor(next() * 4);
  for (let i = 0; i < n; i++) s += KEYS[Math.floor(next() * KEYS.length)];
  return s;
}

const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const hex8 = (next) => Math.floor(next() * 0xffffff).toString(16).toUpperCase().padStart(8, '0');

function documentXml() {
  const next = rng(15);
  const rsids = Array.from({ length: 64 }, () => hex8(next));
  const parts = [];
  for (let r = 0; r < RUNS; r++) {
    if (r % RUNS_PER_PARAGRAPH === 0) {
      if (r) parts.push('</w:p>');
      parts.push(`<w:p w:rsidR="${rsids[r % 64]}" w:rsidRDefault="${rsids[(r >> 6) % 64]}">` +
        '<w:pPr><w:pStyle w:val="Normal"/><w:rPr></w:rPr></w:pPr>');
    }
    const bold = next() < 0.2 ? '<w:b/><w:bCs/>' : '';
    const size = 20 + 2 * Math.floor(next() * 4);
    parts.push(`<w:r w:rsidRPr="${rsids[Math.floor(next() * 64)]}"><w:rPr>` +
      `<w:rFonts w:ascii="KNU" w:hAnsi="KNU" w:cs="KNU"/>${bold}` +
      `<w:sz w:val="${size}"/><w:szCs w:val="${size}"/></w:rPr>` +
      `<w:t xml:space="preserve">${escape(word(next))} </w:t></w:r>`);
  }
  parts.push('</w:p>');
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
    `<w:document xmlns:w="${W}" xmlns:r="${R}">` +
    `<w:body>${parts.join('')}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>` +
    '</w:body></w:document>';
}

const DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n';
const CONTENT_TYPES = contentTypes([
  ['/word/document.xml', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'],
], DECLARATION);
const ROOT_RELS = relationships([['rId1', 'officeDocument', 'word/document.xml']], DECLARATION);

const out = process.argv[2];
const zip = zipSync({
  '[Content_Types].xml': strToU8(CONTENT_TYPES),
  '_rels/.rels': strToU8(ROOT_RELS),
  'word/document.xml': strToU8(documentXml()),
}, { level: 6 });
if (zip.length > LIMIT) throw new Error(`the document came out at ${zip.length} bytes`);
writeFileSync(out, zip);
console.log(`${out}: ${zip.length} bytes, ${RUNS} runs`);
