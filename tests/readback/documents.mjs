// The documents the read-back suite starts from: flat ODF that the office suite turns into
// .docx, .xlsx and .pptx itself, and one .docx in the shape Word writes (legacy family beside a
// complex-script theme font). Every text is typed for the legacy font.
import { zip } from '../node/zip_fixture.mjs';

export const LEGACY = 'KNU Legacy';

// Texts by role; the suite checks each comes back converted (or, for a comment, as it was).
export const TEXT = {
  para: 'uvw klm',
  bold: 'xyz',
  note: 'abc',
  header: 'qrs',
  cell: ['ghi', 'jkl', 'mno', 'pqr'],
  comment: 'def',
  sheetText: 'stu',
  merged: 'vwx',
  richPlain: 'yza',
  richBold: 'bcd',
  noted: 'efg',
  slide: 'hij',
  slideBold: 'klm',
  slideSecond: 'nop',
  word: 'tuv',
  heading: 'wxy',
  strong: 'zab',
  emphasis: 'cde',
  slanted: 'fgh',
  fields: ['ijk', 'lmn', 'opq'],
  items: ['rst', 'uvw'],
  columns: ['xyz', 'abd'],
  rows: ['ceg', 'ikm'],
};

// A one-pixel picture.
const PNG =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

const NS = [
  'office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"',
  'style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"',
  'text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"',
  'table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"',
  'draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"',
  'presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"',
  'fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"',
  'svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"',
  'xlink="http://www.w3.org/1999/xlink"',
  'dc="http://purl.org/dc/elements/1.1/"',
  'of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"',
]
  .map((n) => `xmlns:${n}`)
  .join(' ');

const legacyFonts = `style:font-name="${LEGACY}" style:font-name-asian="${LEGACY}" style:font-name-complex="${LEGACY}"`;

function flat(mimetype, family, extraStyles, automatic, master, body) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NS} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.${mimetype}">
<office:font-face-decls><style:font-face style:name="${LEGACY}" svg:font-family="'${LEGACY}'"/></office:font-face-decls>
<office:styles><style:default-style style:family="${family}"><style:text-properties ${legacyFonts} fo:font-size="10pt"/></style:default-style>${extraStyles}</office:styles>
<office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>${automatic}</office:automatic-styles>
<office:master-styles>${master}</office:master-styles>
<office:body>${body}</office:body></office:document>
`;
}

const image = (x) =>
  `<draw:frame draw:name="Picture" text:anchor-type="as-char" ${x} svg:width="1cm" svg:height="1cm"><draw:image><office:binary-data>${PNG}</office:binary-data></draw:image></draw:frame>`;
const comment = (text) => `<office:annotation><dc:creator>A</dc:creator><text:p>${text}</text:p></office:annotation>`;

export function writerDocument() {
  const cell = (t) => `<table:table-cell office:value-type="string"><text:p>${t}</text:p></table:table-cell>`;
  const [a, b, c, d] = TEXT.cell;
  return flat(
    'text',
    'paragraph',
    '',
    '<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/><style:header-style/></style:page-layout>',
    `<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>${TEXT.header}</text:p></style:header></style:master-page>`,
    `<office:text>
<text:p>${TEXT.para} <text:span text:style-name="T1">${TEXT.bold}</text:span></text:p>
<text:p>${TEXT.para}<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>${TEXT.note}</text:p></text:note-body></text:note></text:p>
<table:table table:name="Table1"><table:table-column table:number-columns-repeated="2"/><table:table-row>${cell(a)}${cell(b)}</table:table-row><table:table-row>${cell(c)}${cell(d)}</table:table-row></table:table>
<text:p>${image('')}</text:p>
<text:p>${TEXT.para}${comment(TEXT.comment)}</text:p>
</office:text>`,
  );
}

// A spreadsheet of one body, without styles or master pages of its own.
const spreadsheet = (body) => flat('spreadsheet', 'table-cell', '', '', '', body);
const stringCell = (t, extra = '') => `<table:table-cell office:value-type="string"${extra}><text:p>${t}</text:p></table:table-cell>`;

export function calcDocument() {
  const str = stringCell;
  return spreadsheet(
    `<office:spreadsheet><table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="3"/>
<table:table-row>${str(TEXT.sheetText)}<table:table-cell office:value-type="float" office:value="12"><text:p>12</text:p></table:table-cell><table:table-cell table:formula="of:=LEN([.A1])" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell></table:table-row>
<table:table-row>${str(TEXT.merged, ' table:number-columns-spanned="2" table:number-rows-spanned="1"')}<table:covered-table-cell/><table:table-cell office:value-type="string"><text:p>${TEXT.richPlain}<text:span text:style-name="T1">${TEXT.richBold}</text:span></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string">${comment(TEXT.comment)}<text:p>${TEXT.noted}</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet>`,
  );
}

// A pivot table over a range whose header cells name its fields: rows by the first field, columns
// by the second, the sum of the third.
export function pivotDocument() {
  const str = stringCell;
  const num = (n) => `<table:table-cell office:value-type="float" office:value="${n}"><text:p>${n}</text:p></table:table-cell>`;
  const [a, b, c] = TEXT.fields;
  const [x, y] = TEXT.items;
  const rows = [
    [str(a), str(b), str(c)],
    [str(x), str(x), num(1)],
    [str(x), str(y), num(2)],
    [str(y), str(x), num(4)],
  ];
  const field = (name, orientation, extra = '') =>
    `<table:data-pilot-field table:source-field-name="${name}" table:orientation="${orientation}"${extra}/>`;
  return spreadsheet(
    `<office:spreadsheet><table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="3"/>
${rows.map((r) => `<table:table-row>${r.join('')}</table:table-row>`).join('\n')}
</table:table><table:table table:name="Sheet2"><table:table-column/><table:table-row><table:table-cell/></table:table-row></table:table>
<table:data-pilot-tables><table:data-pilot-table table:name="Pivot" table:target-range-address="Sheet2.A1:D5" table:grand-total="both">
<table:source-cell-range table:cell-range-address="Sheet1.A1:Sheet1.C4"/>
${field(a, 'row')}${field(b, 'column')}${field(c, 'data', ' table:function="sum"')}${field('', 'column', ' table:is-data-layout-field="true"')}
</table:data-pilot-table></table:data-pilot-tables></office:spreadsheet>`,
  );
}

export function impressDocument() {
  return flat(
    'presentation',
    'graphic',
    '',
    '<style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>',
    '<style:master-page style:name="Default" style:page-layout-name="PM1"/>',
    `<office:presentation><draw:page draw:name="Slide1" draw:master-page-name="Default">
<draw:frame svg:x="1cm" svg:y="1cm" svg:width="20cm" svg:height="4cm"><draw:text-box><text:p>${TEXT.slide} <text:span text:style-name="T1">${TEXT.slideBold}</text:span></text:p><text:p>${TEXT.slideSecond}</text:p></draw:text-box></draw:frame>
${image('svg:x="1cm" svg:y="6cm"')}
</draw:page></office:presentation>`,
  );
}

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const rel = (id, type, target) => `<Relationship Id="${id}" Type="${R}/${type}" Target="${target}"/>`;

// Size, bold and italic set as the office suite and python-docx set them, through sz, b and i
// alone: a heading 16 pt bold through its style and the same set on the run, an italic run through
// a character style and one set on the run.
export function styledDocx() {
  const legacy = `<w:rFonts w:ascii="${LEGACY}" w:hAnsi="${LEGACY}"/>`;
  const p = (pPr, rPr, text) => `<w:p>${pPr}<w:r><w:rPr>${legacy}${rPr}</w:rPr><w:t>${text}</w:t></w:r></w:p>`;
  return zip(
    Object.entries({
      '[Content_Types].xml':
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
      '_rels/.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'officeDocument', 'word/document.xml')}</Relationships>`,
      'word/_rels/document.xml.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'styles', 'styles.xml')}</Relationships>`,
      'word/styles.xml': `<w:styles xmlns:w="${W}"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style><w:style w:type="character" w:styleId="Emphasis"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style></w:styles>`,
      'word/document.xml': `<w:document xmlns:w="${W}"><w:body>${[
        p('<w:pPr><w:pStyle w:val="Heading1"/></w:pPr>', '', TEXT.heading),
        p('', '<w:b/><w:sz w:val="32"/>', TEXT.strong),
        p('', '<w:rStyle w:val="Emphasis"/>', TEXT.emphasis),
        p('', '<w:i/>', TEXT.slanted),
      ].join('')}<w:sectPr/></w:body></w:document>`,
    }).map(([name, data]) => ({ name, data })),
  );
}

// A table whose header cells name its columns, and formulas that name a column: in a cell, in a
// defined name (D3 shows it), and counting the other column. Each cell holds its cached result.
export function tableXlsx() {
  const X = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  const [a, b] = TEXT.columns;
  const [p, q] = TEXT.rows;
  const s = (ref, i) => `<c r="${ref}" t="s"><v>${i}</v></c>`;
  const n = (ref, v) => `<c r="${ref}"><v>${v}</v></c>`;
  const f = (ref, formula, v) => `<c r="${ref}"><f>${formula}</f><v>${v}</v></c>`;
  const ct = (part, type) => `<Override PartName="/xl/${part}" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.${type}+xml"/>`;
  return zip(
    Object.entries({
      '[Content_Types].xml': `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>${ct('workbook.xml', 'sheet.main')}${ct('worksheets/sheet1.xml', 'worksheet')}${ct('sharedStrings.xml', 'sharedStrings')}${ct('tables/table1.xml', 'table')}</Types>`,
      '_rels/.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'officeDocument', 'xl/workbook.xml')}</Relationships>`,
      'xl/workbook.xml': `<workbook xmlns="${X}" xmlns:r="${R}"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><definedNames><definedName name="Total">SUM(T[${b}])</definedName></definedNames></workbook>`,
      'xl/_rels/workbook.xml.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'worksheet', 'worksheets/sheet1.xml')}${rel('rId2', 'sharedStrings', 'sharedStrings.xml')}</Relationships>`,
      'xl/sharedStrings.xml': `<sst xmlns="${X}">${[a, b, p, q].map((t) => `<si><t>${t}</t></si>`).join('')}</sst>`,
      'xl/worksheets/sheet1.xml': `<worksheet xmlns="${X}" xmlns:r="${R}"><sheetData><row r="1">${s('A1', 0)}${s('B1', 1)}${f('D1', `SUM(T[${b}])`, 5)}</row><row r="2">${s('A2', 2)}${n('B2', 2)}${f('D2', `COUNTA(T[${a}])`, 2)}</row><row r="3">${s('A3', 3)}${n('B3', 3)}${f('D3', 'Total', 5)}</row></sheetData><tableParts count="1"><tablePart r:id="rId1"/></tableParts></worksheet>`,
      'xl/worksheets/_rels/sheet1.xml.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'table', '../tables/table1.xml')}</Relationships>`,
      'xl/tables/table1.xml': `<table xmlns="${X}" id="1" name="T" displayName="T" ref="A1:B3"><autoFilter ref="A1:B3"/><tableColumns count="2"><tableColumn id="1" name="${a}"/><tableColumn id="2" name="${b}"/></tableColumns><tableStyleInfo name="TableStyleMedium2" showRowStripes="1"/></table>`,
    }).map(([name, data]) => ({ name, data })),
  );
}

// As Word saves a run typed in a legacy font: the family for ASCII and high ANSI, the theme's
// font for complex scripts, and theme fonts as the document's defaults, which a run without
// fonts of its own takes.
export function wordShapedDocx() {
  const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
  const font = (script) => `<a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface="${script}"/>`;
  return zip(
    Object.entries({
      '[Content_Types].xml':
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/></Types>',
      '_rels/.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'officeDocument', 'word/document.xml')}</Relationships>`,
      'word/_rels/document.xml.rels': `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'styles', 'styles.xml')}${rel('rId2', 'theme', 'theme/theme1.xml')}</Relationships>`,
      'word/styles.xml': `<w:styles xmlns:w="${W}"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:eastAsiaTheme="minorEastAsia" w:hAnsiTheme="minorHAnsi" w:cstheme="minorBidi"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>`,
      'word/theme/theme1.xml': `<a:theme xmlns:a="${A}" name="Office"><a:themeElements><a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2><a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2><a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4><a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6><a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme><a:fontScheme name="Office"><a:majorFont>${font('Times New Roman')}</a:majorFont><a:minorFont>${font('Arial')}</a:minorFont></a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst><a:lnStyleLst><a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>`,
      'word/document.xml': `<w:document xmlns:w="${W}"><w:body><w:p><w:r><w:rPr><w:rFonts w:ascii="${LEGACY}" w:hAnsi="${LEGACY}" w:cstheme="minorBidi"/></w:rPr><w:t>${TEXT.word}</w:t></w:r></w:p><w:p><w:r><w:t>${TEXT.word}</w:t></w:r></w:p><w:sectPr/></w:body></w:document>`,
    }).map(([name, data]) => ({ name, data })),
  );
}
