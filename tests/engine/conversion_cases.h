// Shared by the converter tests: a case is an input and the exact expected output, and a failure
// prints both as code points so that a misplaced mark is visible.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace qarvo::testing {

struct Case {
  std::u32string input;
  std::u32string expected;
};

inline std::string codePoints(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    char buffer[16];
    if (c >= 0x21 && c <= 0x7E) {
      std::snprintf(buffer, sizeof buffer, "'%c' ", static_cast<char>(c));
    } else {
      std::snprintf(buffer, sizeof buffer, "U+%04X ", static_cast<unsigned>(c));
    }
    out += buffer;
  }
  return out.empty() ? "(empty)" : out.substr(0, out.size() - 1);
}

// Up to maxLength characters drawn from alphabet; repeat a character in it to make it common.
inline std::u32string randomText(std::mt19937& random, std::u32string_view alphabet,
                                 size_t maxLength) {
  std::u32string text;
  const size_t length = random() % maxLength;
  for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
  return text;
}

inline void expectConversions(std::string_view id, std::span<const Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(codePoints(*convertText(c.input, id)), codePoints(c.expected))
        << id << " of " << codePoints(c.input);
  }
}

}  // namespace qarvo::testing
