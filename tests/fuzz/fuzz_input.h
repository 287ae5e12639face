// What every fuzz target shares: splitting one input into fields, an independent UTF-8 check, and
// the way a broken invariant is reported (a message, then abort, so libFuzzer keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo::fuzz {

// The byte that separates fields; it never occurs in UTF-8, so text fields can hold any
// well-formed text and still every malformed byte but this one.
inline constexpr char kFieldSeparator = '\xFF';

inline std::vector<std::string_view> splitFields(std::string_view data, std::size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    std::size_t at = data.find(kFieldSeparator);
    if (at == std::string_view::npos) break;
    fields.push_back(data.substr(0, at));
    data.remove_prefix(at + 1);
  }
  fields.push_back(data);
  fields.resize(count);
  return fields;
}

// Inputs known to be good (the seeds written as valid documents and requests) begin with this
// mark and a checksum of the rest: a target holds such an input to succeed. A mutation almost
// always breaks the checksum, and the input is then an ordinary one that may fail.
inline constexpr std::string_view kGoodMark = "\xFEgood";

inline std::uint32_t checksumOf(std::string_view s) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

inline std::string markedGood(std::string_view input) {
  std::string out(kGoodMark);
  std::uint32_t sum = checksumOf(input);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((sum >> (8 * k)) & 0xFF));
  return out.append(input);
}

struct MarkedInput {
  std::string_view rest;  // the input without its mark
  bool good = false;      // the mark and its checksum hold
};

// An input with the mark loses it whether or not its checksum holds, so that a mutated good
// input still means what it meant.
inline MarkedInput readMark(std::string_view data) {
  if (!data.starts_with(kGoodMark) || data.size() < kGoodMark.size() + 4) return {data, false};
  std::uint32_t sum = 0;
  for (int k = 0; k < 4; ++k)
    sum |= std::uint32_t(static_cast<unsigned char>(data[kGoodMark.size() + k])) << (8 * k);
  std::string_view rest = data.substr(kGoodMark.size() + 4);
  // Compared mixed: libFuzzer copies the operands of a plain comparison into its inputs, and would
  // forge the checksum of a mutated input; it cannot find a mixed value in them.
  auto mixed = [](std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x85EBCA6Bu;
    v ^= v >> 13;
    v *= 0xC2B2AE35u;
    return v ^ (v >> 16);
  };
  return {rest, mixed(sum) == mixed(checksumOf(rest))};
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool holds, const std::string& what) {
  if (!holds) broken(what);
}

// Written apart from the engine's own decoder, so that the two cannot share a mistake.
inline bool wellFormedUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, c = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// Escaped for a message: printable ASCII as it is, everything else as \xNN.
inline std::string shown(std::string_view s, std::size_t limit = 200) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out.push_back(static_cast<char>(b));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  if (s.size() > limit) out += "...";
  return out;
}

}  // namespace qarvo::fuzz
