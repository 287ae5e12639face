// The refusal of a file, as every layer of the conversion answers it: its message is the exact
// text the page shows. A layer that can refuse answers a FileResult, and passes a refusal from
// below on as it is; the conversion's step turns it into the conversion's error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/result.h"

namespace qarvo {

// Where and why the XML parser stopped, kept for developers so that a fuzz crash or a user's
// report can be located in the part; the page sees only the message.
struct XmlRefusalDetail {
  int code = 0;              // Expat's XML_Error; XML_ERROR_ABORTED when our own rules refused
  std::string description;   // Expat's text for the code
  bool byOurRules = false;   // an entity or a declared encoding we refuse, not malformed XML
  std::uint64_t line = 0;    // 1-based, as Expat counts
  std::uint64_t column = 0;  // 0-based, as Expat counts
  std::uint64_t byteOffset = 0;
};

// The message is kept whole: it may quote an entry's name, which can hold a NUL byte.
struct FileError {
  explicit FileError(std::string text, XmlRefusalDetail detail = {})
      : message(std::move(text)), xml(std::move(detail)) {}
  std::string message;
  XmlRefusalDetail xml;  // set only when the XML reader refused a part
};

template <class T>
using FileResult = Result<T, FileError>;
using FileStatus = Result<void, FileError>;

// When zlib or the XML parser cannot get the memory it asks for.
inline std::string outOfMemoryMessage() {
  return "There is not enough memory to convert this file.";
}

}  // namespace qarvo
