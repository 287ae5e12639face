// The formats a file can be converted from, one row each: the extension that picks it, the media
// type of the result, the package's main part, and the messages that refuse a file of it.
// Validation, dispatch and the format conversions all read this table.
#pragma once

#include <string_view>

#include "files/formats/name_checks.h"

namespace qarvo {

enum class FormatKind { Text, Word, Presentation, Workbook };

struct FileFormat {
  FormatKind kind;
  std::string_view extension;  // compared without regard to ASCII case
  std::string_view mediaType;
  // The package's main part; for a workbook, where it is looked for when no relationship names
  // it. Empty for text.
  std::string_view mainPart;
  const char* notThisFormat;  // the package has no main part
  const char* invalidXml;     // a part it reads is not well-formed
  const char* strict;         // the package is in the Strict conformance class
};

// In this order a file's name picks its format.
inline constexpr FileFormat kFileFormats[] = {
    {FormatKind::Text, ".txt", "text/plain;charset=utf-8", "", nullptr, nullptr, nullptr},
    {FormatKind::Word, ".docx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "word/document.xml",
     "This is not a valid Word document.", "The Word document contains invalid XML.",
     "This Word document is saved in the Strict Open XML format, which cannot be converted. Save "
     "it as an ordinary Word document (.docx) and try again."},
    {FormatKind::Presentation, ".pptx",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation",
     "ppt/presentation.xml", "This is not a valid PowerPoint presentation.",
     "The PowerPoint presentation contains invalid XML.",
     "This PowerPoint presentation is saved in the Strict Open XML format, which cannot be "
     "converted. Save it as an ordinary PowerPoint presentation (.pptx) and try again."},
    {FormatKind::Workbook, ".xlsx",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xl/workbook.xml",
     "This is not a valid Excel workbook.", "The Excel workbook contains invalid XML.",
     "This Excel workbook is saved in the Strict Open XML format, which cannot be converted. Save "
     "it as an ordinary Excel workbook (.xlsx) and try again."},
};

constexpr const FileFormat& fileFormat(FormatKind kind) {
  return kFileFormats[static_cast<int>(kind)];
}
static_assert(fileFormat(FormatKind::Workbook).kind == FormatKind::Workbook,
              "rows stand in the order of their kinds");

// The format whose extension ends the name, if any.
inline const FileFormat* formatOfName(std::string_view name) {
  for (const auto& f : kFileFormats) {
    if (endsWithIgnoringCase(name, f.extension)) return &f;
  }
  return nullptr;
}

}  // namespace qarvo
