// What a converted Word or PowerPoint part must say, worked out from its source apart from the
// conversion: which text elements are converted and to what, which runs name the output family
// and where their new properties stand; everything else must read back as it was.
#pragma once

#include <string>
#include <string_view>

namespace qarvo::fuzz {

enum class PartKind { Word, Presentation };

struct PartVerdict {
  bool holdsTexts = false;  // a text was converted (for a slide part: a group was formed)
  bool checked = false;     // false when the part nests too deep for the comparison
};

// Compares output with source (both as the part's text); a difference is an invariant broken,
// named with `part`. A source that does not parse is itself a broken invariant: the conversion
// accepted it.
PartVerdict checkConvertedPart(PartKind kind, std::string_view source, std::string_view output,
                               std::string_view id, const std::string& part);

}  // namespace qarvo::fuzz
