// The reader as it stood on Expat's own namespace mode, kept only as the oracle of
// fuzz_xml_namespaces: the same events for the same handler, from Expat's namespace processing
// rather than ours.
#pragma once

#include <string_view>

#include "files/xml/xml_stream.h"

namespace qarvo::fuzz {

// Whether Expat's namespace mode takes the text; the handler gets every event before any refusal.
bool oracleStreamXml(std::string_view text, XmlHandler& handler, NamespaceScope& scope);

}  // namespace qarvo::fuzz
