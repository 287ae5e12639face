// The parts of the sample documents that the XML-part target replaces with fuzzed markup; one
// byte of the input picks the slot.
#pragma once

#include <array>
#include <string_view>

#include "sample_packages.h"

namespace qarvo::fuzz {

struct PartSlot {
  Format format;
  std::string_view part;
};

inline constexpr std::array<PartSlot, 10> kPartSlots = {{
    {Format::Word, "word/document.xml"},
    {Format::Word, "word/header1.xml"},
    {Format::Word, "word/footnotes.xml"},
    {Format::Presentation, "ppt/slides/slide1.xml"},
    {Format::Presentation, "ppt/presentation.xml"},
    {Format::Workbook, "xl/sharedStrings.xml"},
    {Format::Workbook, "xl/worksheets/sheet1.xml"},
    {Format::Workbook, "xl/workbook.xml"},
    {Format::Workbook, "xl/styles.xml"},
    {Format::Workbook, "xl/_rels/workbook.xml.rels"},
}};

}  // namespace qarvo::fuzz
