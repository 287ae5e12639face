// The table-file reader and the character-map compiler on a table file made of the input. A file
// the reader cannot take must be refused with a TableError that names the file and the first line
// it cannot take; a file it takes gives one row per numbered line, and its rows written back in
// the notation read again as the same rows. The rows taken as map entries must compile exactly
// when every key is one character given once (else a TableError naming the first row that is not),
// and the map must answer as a plain std::map of the entries does, through its slot table and
// through its hash map alike; keys that spread too far leave only the hash map.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/replacement.h"
#include "engine/tables/char_map.h"
#include "engine/tables/tables.h"
#include "engine/utf.h"
#include "fuzz_input.h"

using namespace qarvo;
using fuzz::require;

namespace {

constexpr std::string_view kStem = "fuzz";
constexpr std::string_view kMapName = "fuzzMap";

struct Line {
  std::size_t begin = 0;  // offset of the line in the file
  bool isRow = false;     // neither blank nor a comment
};

// Split here, apart from the reader, so that the two cannot share a mistake.
std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({at, !line.empty() && line.front() != '#'});
    at = end + 1;
  }
  return lines;
}

std::size_t rowLines(const std::vector<Line>& lines, std::size_t count) {
  std::size_t rows = 0;
  for (std::size_t i = 0; i < count; ++i) rows += lines[i].isRow ? 1 : 0;
  return rows;
}

std::optional<std::vector<Rule>> read(std::string_view text, std::string* error) {
  auto rows = readTableRows({kStem, text});
  if (rows) return std::move(*rows);
  *error = rows.failure().message;
  return std::nullopt;
}

// The line number a refusal names, or 0 when it names none of the file's lines.
std::size_t namedLine(const std::string& error, std::size_t lineCount) {
  const std::string prefix = std::string(kStem) + ".txt line ";
  if (!error.starts_with(prefix)) return 0;
  std::size_t n = 0, at = prefix.size();
  while (at < error.size() && error[at] >= '0' && error[at] <= '9' && n <= lineCount) {
    n = n * 10 + static_cast<std::size_t>(error[at++] - '0');
  }
  if (error.compare(at, 2, ": ") != 0 || n > lineCount) return 0;
  return n;
}

std::string writtenBack(const std::vector<Rule>& rows) {
  std::string out = "# written back\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += std::to_string(i + 1) + ". `" + std::string(rows[i].from) + "` \u2192 ";
    out += rows[i].to.empty() ? std::string("(empty)") : "`" + std::string(rows[i].to) + "`";
    out += '\n';
  }
  return out;
}

void checkReading(std::string_view text, const std::vector<Line>& lines,
                  const std::optional<std::vector<Rule>>& rows, const std::string& error) {
  if (rows) {
    require(rows->size() == rowLines(lines, lines.size()),
            "a table read to a number of rows other than its numbered lines");
    const std::string again = writtenBack(*rows);
    std::string againError;
    const auto reread = read(again, &againError);
    require(reread.has_value(), "rows written back do not read again: " + againError);
    require(reread->size() == rows->size(), "rows written back read to another number of rows");
    for (std::size_t i = 0; i < rows->size(); ++i) {
      require((*reread)[i].from == (*rows)[i].from && (*reread)[i].to == (*rows)[i].to,
              "row " + std::to_string(i + 1) + " written back reads as another row");
    }
    return;
  }
  const std::size_t line = namedLine(error, lines.size());
  require(line > 0, "a refused table names no line of the file: " + fuzz::shown(error));
  require(lines[line - 1].isRow, "a refusal names a blank line or a comment: " + error);
  // Every line before the one named is one the reader takes.
  std::string before;
  const auto prefix = read(text.substr(0, lines[line - 1].begin), &before);
  require(prefix.has_value(), "a refusal names " + error + " but an earlier line fails: " + before);
  require(prefix->size() == rowLines(lines, line - 1),
          "the lines before a refused one read to another number of rows");
}

using Plain = std::map<char32_t, std::u32string>;

// What compileCharMap must do with the entries: the plain map, or the first row it must refuse.
std::optional<Plain> expectedMap(const std::vector<MapEntry>& entries, std::size_t* badRow) {
  Plain plain;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::u32string key = decodeEscapes(entries[i].key);
    if (key.size() != 1 || !plain.emplace(key[0], decodeEscapes(entries[i].value)).second) {
      *badRow = i + 1;
      return std::nullopt;
    }
  }
  return plain;
}

std::u32string shownValue(const std::u32string* value) {
  return value == nullptr ? U"(none)" : U"[" + *value + U"]";
}

void checkMap(const std::vector<Rule>& rows, std::string_view input) {
  std::vector<MapEntry> entries;
  for (const Rule& row : rows) entries.push_back({row.from, row.to});
  std::size_t badRow = 0;
  const std::optional<Plain> plain = expectedMap(entries, &badRow);
  auto map = compileCharMap(entries, kMapName);
  if (!map) {
    const std::string& refusal = map.failure().message;
    const std::string where = std::string(kMapName) + " row " + std::to_string(badRow) + ": ";
    require(!plain.has_value(), "a map of one-character keys is refused: " + refusal);
    require(refusal.starts_with(where), "a refused map names another row than " + where + refusal);
    return;
  }
  require(plain.has_value(), "a map is compiled although row " + std::to_string(badRow) +
                                 " has a key that is not one character once");

  // The same map without its slot table answers through the hash map only.
  CharMap hashed = *map;
  hashed.slot.clear();
  hashed.table.clear();

  // Every key, its neighbours, the ends of the span and beyond, and the input's own characters.
  std::u32string probes = fromUtf8(input);
  for (char32_t c : {char32_t{0}, char32_t{0x10FFFF}, char32_t{0x110000}}) probes.push_back(c);
  for (const auto& [key, value] : *plain) {
    for (char32_t c : {char32_t(key - 1), key, char32_t(key + 1)}) probes.push_back(c);
  }
  std::u32string expected;
  for (const char32_t c : probes) {
    const auto found = plain->find(c);
    const std::u32string* want = found == plain->end() ? nullptr : &found->second;
    for (const CharMap* m : {&*map, &hashed}) {
      const std::u32string* got = lookup(*m, c);
      require(shownValue(got) == shownValue(want),
              "the map answers " + toUtf8(shownValue(got)) + " for character " +
                  std::to_string(static_cast<std::uint32_t>(c)) + " where its entries say " +
                  toUtf8(shownValue(want)) + (m == &hashed ? " (hash map)" : " (as compiled)"));
    }
    expected += want == nullptr ? std::u32string(1, c) : *want;
  }
  require(mapCharacters(*map, probes) == expected,
          "mapping a text differs from mapping it character by character");
  require(mapCharacters(hashed, probes) == expected,
          "mapping a text through the hash map differs from mapping it character by character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const std::vector<Line> lines = linesOf(text);
  std::string error;
  const auto rows = read(text, &error);
  checkReading(text, lines, rows, error);
  if (rows) checkMap(*rows, text);
  return 0;
}
