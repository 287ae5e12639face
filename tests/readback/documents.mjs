// The documents the read-back suite starts from: flat ODF that the office suite turns into
// .docx, .xlsx and .pptx itself, and one .docx in the shape Word writes (legacy family beside a
// complex-script theme font). Every text is typed for the legacy font.
import { A, W, contentTypes, relationships, zip } from '../support/ooxml_fixture.mjs';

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

export function calcDocument() {
  const str = (t, extra = '') => `<table:table-cell office:value-type="string"${extra}><text:p>${t}</text:p></table:table-cell>`;
  return flat(
    'spreadsheet',
    'table-cell',
    '',
    '',
    '',
    `<office:spreadsheet><table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="3"/>
<table:table-row>${str(TEXT.sheetText)}<table:table-cell office:value-type="float" office:value="12"><text:p>12</text:p></table:table-cell><table:table-cell table:formula="of:=LEN([.A1])" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell></table:table-row>
<table:table-row>${str(TEXT.merged, ' table:number-columns-spanned="2" table:number-rows-spanned="1"')}<table:covered-table-cell/><table:table-cell office:value-type="string"><text:p>${TEXT.richPlain}<text:span text:style-name="T1">${TEXT.richBold}</text:span></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string">${comment(TEXT.comment)}<text:p>${TEXT.noted}</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet>`,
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

// As Word saves a run typed in a legacy font: the family for ASCII and high ANSI, the theme's
// font for complex scripts, and theme fonts as the document's defaults, which a run without
// fonts of its own takes.
export function wordShapedDocx() {
  const font = (script) => `<a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface="${script}"/>`;
  return zip(
    Object.entries({
      '[Content_Types].xml': contentTypes([
        ['/word/document.xml', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'],
        ['/word/styles.xml', 'application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml'],
        ['/word/theme/theme1.xml', 'application/vnd.openxmlformats-officedocument.theme+xml'],
      ]),
      '_rels/.rels': relationships([['rId1', 'officeDocument', 'word/document.xml']]),
      'word/_rels/document.xml.rels': relationships([
        ['rId1', 'styles', 'styles.xml'],
        ['rId2', 'theme', 'theme/theme1.xml'],
      ]),
      'word/styles.xml': `<w:styles xmlns:w="${W}"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:eastAsiaTheme="minorEastAsia" w:hAnsiTheme="minorHAnsi" w:cstheme="minorBidi"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>`,
      'word/theme/theme1.xml': `<a:theme xmlns:a="${A}" name="Office"><a:themeElements><a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2><a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2><a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4><a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6><a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme><a:fontScheme name="Office"><a:majorFont>${font('Times New Roman')}</a:majorFont><a:minorFont>${font('Arial')}</a:minorFont></a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst><a:lnStyleLst><a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>`,
      'word/document.xml': `<w:document xmlns:w="${W}"><w:body><w:p><w:r><w:rPr><w:rFonts w:ascii="${LEGACY}" w:hAnsi="${LEGACY}" w:cstheme="minorBidi"/></w:rPr><w:t>${TEXT.word}</w:t></w:r></w:p><w:p><w:r><w:t>${TEXT.word}</w:t></w:r></w:p><w:sectPr/></w:body></w:document>`,
    }).map(([name, data]) => ({ name, data })),
  );
}
