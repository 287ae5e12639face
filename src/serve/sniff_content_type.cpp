// Recognises a body by its leading bytes. Only confident signatures count, and plain text is never
// reported, so a script or style sheet falls through to its extension.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "serve/serve_asset.h"

namespace qarvo {

namespace {

// One prefix and the content type reported when a body starts with it.
struct Signature {
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Checked in order and the first matching prefix wins; a body shorter than a signature cannot
// match it.
constexpr std::array kSignatures = {
    Signature{"\x00\x01\x00\x00"sv, "application/font-sfnt"},
    Signature{"true"sv, "application/font-sfnt"},
    Signature{"OTTO"sv, "application/font-sfnt"},
    Signature{"wOFF"sv, "application/font-woff"},
    Signature{"wOF2"sv, "font/woff2"},
    Signature{"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{"\x00\x61\x73\x6d"sv, "application/wasm"},
    Signature{"\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{"\xff\xd8\xff"sv, "image/jpeg"},
    Signature{"GIF87a"sv, "image/gif"},
    Signature{"GIF89a"sv, "image/gif"},
    Signature{"%PDF-"sv, "application/pdf"},
    Signature{"PK\x03\x04"sv, "application/zip"},
    Signature{"\x1f\x8b"sv, "application/gzip"},
};

// The markup openings a browser takes for HTML, each followed by a space or ">".
constexpr std::array kHtmlOpenings = {"<!doctype html"sv,
                                      "<html"sv,
                                      "<head"sv,
                                      "<script"sv,
                                      "<iframe"sv,
                                      "<h1"sv,
                                      "<div"sv,
                                      "<font"sv,
                                      "<table"sv,
                                      "<a"sv,
                                      "<style"sv,
                                      "<title"sv,
                                      "<b"sv,
                                      "<body"sv,
                                      "<br"sv,
                                      "<p"sv,
                                      "<!--"sv};

// The size check comes first so memcmp never reads past a short body.
bool startsWith(std::span<const std::uint8_t> body, std::string_view magic) {
  return body.size() >= magic.size() && std::memcmp(body.data(), magic.data(), magic.size()) == 0;
}

bool looksLikeHtml(std::span<const std::uint8_t> body) {
  size_t at = 0;
  // A leading three-byte mark and then whitespace are skipped before the openings are compared.
  if (startsWith(body, "\xEF\xBB\xBF")) at = 3;
  while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\n' ||
                              body[at] == '\r' || body[at] == '\f')) {
    ++at;
  }
  for (std::string_view opening : kHtmlOpenings) {
    // An opening needs at least one byte after it, so a body that is exactly "<p" is not HTML.
    if (body.size() - at <= opening.size()) continue;
    bool same = true;
    for (size_t i = 0; i < opening.size() && same; ++i) {
      // Body bytes are lowered before comparing, so "<HTML>" matches the lowercase "<html".
      same = std::tolower(body[at + i]) == opening[i];
    }
    std::uint8_t next = body[at + opening.size()];
    // The comment opening needs no separator; the others must be followed by a space or ">", so
    // "<b>" matches but "<bold" does not, and "<br>" matches through its own entry.
    if (same && (opening == "<!--" || next == ' ' || next == '>')) return true;
  }
  return false;
}

}  // namespace

// Binary signatures are tried before markup, so a matching prefix wins even if HTML follows.
std::string_view sniffContentType(std::span<const std::uint8_t> body) {
  for (const Signature& s : kSignatures) {
    if (startsWith(body, s.magic)) return s.type;
  }
  return looksLikeHtml(body) ? "text/html" : "";
}

}  // namespace qarvo
