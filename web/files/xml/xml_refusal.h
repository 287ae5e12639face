// A part refused as invalid XML. The page sees only the message every FileError carries; where
// and why the parser stopped stays on the exception for developers, so that a fuzz crash or a
// user's report can be located in the part.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "files/file_error.h"

namespace qarvo {

struct XmlRefusalDetail {
  int code = 0;              // Expat's XML_Error; XML_ERROR_ABORTED when our own rules refused
  std::string description;   // Expat's text for the code
  bool byOurRules = false;   // an entity or a declared encoding we refuse, not malformed XML
  std::uint64_t line = 0;    // 1-based, as Expat counts
  std::uint64_t column = 0;  // 0-based, as Expat counts
  std::uint64_t byteOffset = 0;
};

class XmlRefusal : public FileError {
 public:
  XmlRefusal(const std::string& message, XmlRefusalDetail detail)
      : FileError(message), detail_(std::move(detail)) {}
  const XmlRefusalDetail& detail() const { return detail_; }

 private:
  XmlRefusalDetail detail_;
};

}  // namespace qarvo
