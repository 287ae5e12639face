/*
 * Builds the XmlRefusalDetail that an XmlRefusal carries. The parser variants read the error code,
 * Expat's text for it, the line, the column and the byte offset from where the parser stopped. The
 * NUL variant fills those fields itself, because no parser has read the text.
 */
#include "files/xml/xml_refusal_detail.h"

namespace qarvo {

namespace {

XmlRefusalDetail detailAt(XML_Parser parser, XML_Error code, bool byOurRules) {
  XmlRefusalDetail d;
  d.code = static_cast<int>(code);
  if (const XML_LChar* text = XML_ErrorString(code)) d.description = text;
  d.byOurRules = byOurRules;
  d.line = XML_GetCurrentLineNumber(parser);
  d.column = XML_GetCurrentColumnNumber(parser);
  XML_Index at = XML_GetCurrentByteIndex(parser);
  // XML_GetCurrentByteIndex answers -1 when no position is known; that case is reported as offset
  // 0.
  d.byteOffset = at < 0 ? 0 : static_cast<std::uint64_t>(at);
  return d;
}

}  // namespace

XmlRefusalDetail refusalDetail(XML_Parser parser, bool byOurRules) {
  return detailAt(parser, XML_GetErrorCode(parser), byOurRules);
}

XmlRefusalDetail namespaceRefusalDetail(XML_Parser parser, XML_Error error) {
  return detailAt(parser, error, false);
}

XmlRefusalDetail nulRefusalDetail(std::size_t offset) {
  XmlRefusalDetail d;
  d.code = XML_ERROR_INVALID_TOKEN;
  if (const XML_LChar* text = XML_ErrorString(XML_ERROR_INVALID_TOKEN)) d.description = text;
  d.line = 1;
  d.column = offset;
  d.byteOffset = offset;
  return d;
}

}  // namespace qarvo
