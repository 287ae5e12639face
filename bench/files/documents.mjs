// The documents the file benchmarks convert, generated from fixed seeds: the synthetic Word
// document (zipped), and Word, PowerPoint and Excel entries written the way office programs write
// them (unzipped, to be zipped by the caller).
import { zipSync, strToU8 } from 'fflate';
import { rng } from '../seeded_random.mjs';

function words(next, n) {
  let s = '';
  for (let i = 0; i < n; i++) {
    s += String.fromCharCode(97 + Math.floor(next() * 26));
    if (next() < 1 / 6) s += ' ';
  }
  return s;
}

export function docx() {
  const next = rng(7);
  const w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const body = [];
  for (let i = 0; i < 100000; i++) {
    body.push(`<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>${words(next, 40)}</w:t></w:r>` +
      `<w:r><w:t>${words(next, 20)}</w:t></w:r></w:p>`);
  }
  const xml = `<w:document ${w}><w:body>${body.join('')}</w:body></w:document>`;
  return zipSync({ 'word/document.xml': strToU8(xml) }, { level: 6 });
}

// Written the way office programs write: each short run with properties of its own.
export function officeDocx() {
  const next = rng(11);
  const w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const body = [];
  for (let p = 0; p < 50000; p++) {
    body.push(`<w:p w:rsidR="00A1${1000 + Math.floor(next() * 9000)}"><w:pPr><w:spacing w:after="120"/></w:pPr>`);
    for (let r = 0; r < 10; r++) {
      body.push(`<w:r><w:rPr><w:rFonts w:ascii="Win Innwa" w:hAnsi="Win Innwa"/>${next() < 0.25 ? '<w:b/>' : ''}` +
        `<w:sz w:val="${20 + Math.floor(next() * 8)}"/><w:lang w:val="en-US"/></w:rPr>` +
        `<w:t xml:space="preserve">${words(next, 2 + Math.floor(next() * 6))} </w:t></w:r>`);
    }
    body.push('</w:p>');
  }
  const xml = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:document ${w}><w:body>${body.join('')}</w:body></w:document>`;
  return { 'word/document.xml': strToU8(xml) };
}

export function officePptx() {
  const next = rng(11);
  const a = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"';
  const files = { 'ppt/presentation.xml': strToU8('<p:presentation xmlns:p="urn:p"/>') };
  for (let s = 0; s < 250; s++) {
    const body = [];
    for (let p = 0; p < 200; p++) {
      body.push('<a:p><a:pPr algn="l"/>');
      for (let r = 0; r < 10; r++) {
        body.push(`<a:r><a:rPr lang="en-US" sz="${1800 + 100 * Math.floor(next() * 8)}" dirty="0"${next() < 0.25 ? ' b="1"' : ''}>` +
          `<a:latin typeface="Win Innwa"/></a:rPr><a:t>${words(next, 2 + Math.floor(next() * 6))} </a:t></a:r>`);
      }
      body.push('<a:endParaRPr lang="en-US" dirty="0"/></a:p>');
    }
    files[`ppt/slides/slide${s + 1}.xml`] = strToU8(`<p:sld ${a} xmlns:p="urn:p"><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>${body.join('')}</p:txBody></p:sp></p:spTree></p:cSld></p:sld>`);
  }
  return files;
}

export function officeXlsx() {
  const next = rng(11);
  const x = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  const r = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const pk = 'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"';
  const rel = (id, type, target) => `<Relationship Id="${id}" Type="${r}/${type}" Target="${target}"/>`;
  const items = 150000;
  const sst = [];
  for (let i = 0; i < items; i++) {
    const wd = () => words(next, 2 + Math.floor(next() * 6));
    sst.push(i % 10 === 0
      ? `<si><r><rPr><b/><sz val="11"/><rFont val="Win Innwa"/></rPr><t>${wd()}</t></r><r><rPr><sz val="11"/><rFont val="Win Innwa"/></rPr><t xml:space="preserve"> ${wd()}</t></r></si>`
      : `<si><t>${wd()} ${wd()}</t></si>`);
  }
  const rows = [];
  for (let row = 1; row <= 60000; row++) {
    const cells = [];
    for (const [c, col] of ['A', 'B', 'C', 'D', 'E', 'F'].entries()) {
      cells.push(c % 2 === 0
        ? `<c r="${col}${row}" s="${Math.floor(next() * 3)}" t="s"><v>${Math.floor(next() * items)}</v></c>`
        : `<c r="${col}${row}" s="3"><v>${Math.floor(next() * 100000)}</v></c>`);
    }
    rows.push(`<row r="${row}" spans="1:6">${cells.join('')}</row>`);
  }
  return {
    '_rels/.rels': strToU8(`<Relationships ${pk}>${rel('rId1', 'officeDocument', 'xl/workbook.xml')}</Relationships>`),
    'xl/workbook.xml': strToU8(`<workbook ${x} xmlns:r="${r}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>`),
    'xl/_rels/workbook.xml.rels': strToU8(`<Relationships ${pk}>${rel('rId1', 'worksheet', 'worksheets/sheet1.xml')}${rel('rId2', 'sharedStrings', 'sharedStrings.xml')}${rel('rId3', 'styles', 'styles.xml')}</Relationships>`),
    'xl/styles.xml': strToU8(`<styleSheet ${x}><fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font><font><b/><sz val="11"/><name val="Win Innwa"/></font></fonts><cellXfs count="4"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1" applyFont="1"/><xf numFmtId="14" fontId="0"/><xf numFmtId="3" fontId="0"/></cellXfs></styleSheet>`),
    'xl/sharedStrings.xml': strToU8(`<sst ${x} count="180000" uniqueCount="${items}">${sst.join('')}</sst>`),
    'xl/worksheets/sheet1.xml': strToU8(`<worksheet ${x}><sheetData>${rows.join('')}</sheetData></worksheet>`),
  };
}

// Every benchmark document as [file name, bytes].
export function documents() {
  return [
    ['synthetic.docx', docx()],
    ['office.docx', zipSync(officeDocx(), { level: 6 })],
    ['office.pptx', zipSync(officePptx(), { level: 6 })],
    ['office.xlsx', zipSync(officeXlsx(), { level: 6 })],
  ];
}
