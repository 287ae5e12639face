// The units (one per code point of every segment, in order) are produced and settled in one pass:
// both steps that look at a neighbour need only the unit after the current one, so no list of
// units is kept and a whole file costs no more memory than its output.
#include "engine/karen_kbc.h"

#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/tables/char_map.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

constexpr char32_t kMedialRa = 0x103C;
constexpr size_t kMaxValueLength = 3;

// One unit's output: a map value (at most three characters) plus, perhaps, the moved medial.
struct Unit {
  size_t segment = 0;
  std::array<char32_t, kMaxValueLength + 1> output{};
  size_t length = 0;

  void set(std::u32string_view text) {
    length = 0;
    for (const char32_t c : text) output[length++] = c;
  }
  void insertMedialRa() {
    for (size_t k = length; k > 1; --k) output[k] = output[k - 1];
    output[1] = kMedialRa;
    ++length;
  }
};

bool isMedialTarget(char32_t c) {
  return (c >= 0x1000 && c <= 0x1021) || c == 0x1027 || c == 0x103F || c == 0x1061 || c == 0x1065 ||
         c == 0x1066;
}

const CharMap& karenKbcMap() {
  static const CharMap kMap = [] {
    CharMap compiled =
        builtIn(compileCharMap(tableMap(Table::karenKbcMap), tableName(Table::karenKbcMap)));
    for (const auto& [key, value] : compiled.values) {
      if (value.size() > kMaxValueLength) builtInTableFault("karenKbcMap: a value is too long");
    }
    return compiled;
  }();
  return kMap;
}

// Walks the code points of all segments in order; empty segments are passed over, so the units
// on both sides of one are neighbours.
class Cursor {
 public:
  explicit Cursor(std::span<const std::u32string> segments) : segments_(segments) { settle(); }
  bool done() const { return segment_ >= segments_.size(); }
  size_t segment() const { return segment_; }
  char32_t current() const { return segments_[segment_][pos_]; }
  void advance() {
    ++pos_;
    settle();
  }

 private:
  void settle() {
    while (segment_ < segments_.size() && pos_ >= segments_[segment_].size()) {
      ++segment_;
      pos_ = 0;
    }
  }
  std::span<const std::u32string> segments_;
  size_t segment_ = 0;
  size_t pos_ = 0;
};

// Receives the units in order with their mapped output and applies the medial move between each
// unit and the one before it.
class Settler {
 public:
  explicit Settler(std::vector<std::u32string>& result) : result_(result) {}
  void take(Unit unit) {
    if (hasPending_) {
      if (pending_.length == 1 && pending_.output[0] == kMedialRa && unit.length > 0 &&
          isMedialTarget(unit.output[0])) {
        pending_.length = 0;
        unit.insertMedialRa();
      }
      flush();
    }
    pending_ = unit;
    hasPending_ = true;
  }
  void finish() {
    if (hasPending_) flush();
    hasPending_ = false;
  }

 private:
  void flush() { result_[pending_.segment].append(pending_.output.data(), pending_.length); }
  std::vector<std::u32string>& result_;
  Unit pending_;
  bool hasPending_ = false;
};

}  // namespace

std::vector<std::u32string> convertKarenKbcSegments(std::span<const std::u32string> segments) {
  const CharMap& map = karenKbcMap();
  std::vector<std::u32string> result(segments.size());
  for (size_t k = 0; k < segments.size(); ++k) result[k].reserve(segments[k].size() + 8);
  Settler settler(result);
  Cursor cursor(segments);
  while (!cursor.done()) {
    Unit unit{cursor.segment()};
    const char32_t c = cursor.current();
    cursor.advance();
    // Pairs are taken from the left; the second unit of a pair stays in its own segment, empty.
    if ((c == U'=' || c == U'+') && !cursor.done() && cursor.current() == c) {
      unit.set(c == U'=' ? U"\u201C" : U"\u201D");
      settler.take(unit);
      settler.take(Unit{cursor.segment()});
      cursor.advance();
      continue;
    }
    const std::u32string* value = lookup(map, c);
    unit.set(value == nullptr ? std::u32string_view(&c, 1) : std::u32string_view(*value));
    settler.take(unit);
  }
  settler.finish();
  return result;
}

Result<std::u32string> convertKarenKbc(std::u32string_view text) {
  const std::u32string segments[] = {std::u32string(text)};
  return std::move(convertKarenKbcSegments(segments).front());
}

}  // namespace qarvo
