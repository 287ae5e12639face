// Reads where and why an Expat parser stopped; only the XML reader sees Expat.
#pragma once

#include <expat.h>

#include "files/file_error.h"

namespace qarvo {

XmlRefusalDetail refusalDetail(XML_Parser parser, bool byOurRules);

}  // namespace qarvo
