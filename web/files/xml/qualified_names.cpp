// Colon rules of names, as Expat's tokenizer applies them in namespace mode.
#include "files/xml/qualified_names.h"

#include <expat.h>

#include <cassert>
#include <memory>

namespace qarvo {
namespace {

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// Whether the parser takes this one character at the start of a name.
bool parserStartsNameWith(std::string_view character) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return false;
  assert(character.size() <= 4);
  char probe[8] = {'<'};
  std::size_t size = 1;
  for (char c : character) probe[size++] = c;
  probe[size++] = '/';
  probe[size++] = '>';
  return XML_Parse(parser.get(), probe, static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
}

// The length of the UTF-8 character whose lead byte this is; the parser has checked the bytes.
std::size_t characterLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

bool startsName(std::string_view rest, NameStartCharacters& beyondAscii) {
  auto c = static_cast<unsigned char>(rest.front());
  if (c >= 0x80) return beyondAscii.startsName(rest.substr(0, characterLength(c)));
  // Of the ASCII name characters, digits, '-' and '.' may not begin one (':' is ruled out before).
  return !((c >= '0' && c <= '9') || c == '-' || c == '.');
}

}  // namespace

bool NameStartCharacters::startsName(std::string_view character) {
  std::uint32_t key = 0;
  for (char c : character) key = key << 8 | static_cast<unsigned char>(c);
  auto [at, added] = known_.try_emplace(key, false);
  if (added) at->second = parserStartsNameWith(character);
  return at->second;
}

bool isTagQualifiedName(std::string_view name, std::size_t firstColon,
                        NameStartCharacters& beyondAscii) {
  if (firstColon == std::string_view::npos) return true;
  if (firstColon == 0 || firstColon + 1 == name.size()) return false;
  std::string_view rest = name.substr(firstColon + 1);
  return rest.find(':') == std::string_view::npos && startsName(rest, beyondAscii);
}

bool isDeclaredQualifiedName(std::string_view name) {
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return true;
  return colon != 0 && colon + 1 != name.size() &&
         name.find(':', colon + 1) == std::string_view::npos;
}

}  // namespace qarvo
