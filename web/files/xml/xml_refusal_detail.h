// Reads where and why an Expat parser stopped; only the XML reader sees Expat.
#pragma once

#include <expat.h>

#include <cstddef>

#include "files/file_error.h"

namespace qarvo {

XmlRefusalDetail refusalDetail(XML_Parser parser, bool byOurRules);
// Namespace processing refused the text where the parser stands: told with the error Expat's
// namespace mode gives there.
XmlRefusalDetail namespaceRefusalDetail(XML_Parser parser, XML_Error error);
// A NUL on the first line, at `offset`, refused before the parser sees it.
XmlRefusalDetail nulRefusalDetail(std::size_t offset);

}  // namespace qarvo
