// The check on entity and character references that pugixml leaves out: it keeps an unknown
// reference as text where a conforming parser refuses the document.
#pragma once

#include <string_view>

namespace qarvo {

// Whether every '&' in content and attribute values starts a reference to one of the five
// predefined entities, or a character reference to a character XML allows. Declared entities do
// not count: a document type's declarations are never expanded here. Runs on the raw text, before
// parsing in place decodes the references.
bool referencesWellFormed(std::string_view text);

}  // namespace qarvo
