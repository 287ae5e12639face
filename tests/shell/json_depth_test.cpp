// How deep a request's JSON may nest: parsing and walking at any depth, refused past the bound.
#include <gtest/gtest.h>

#include "core/command_args.h"
#include "nested_json.h"

namespace qarvo {
namespace {

TEST(JsonDepth, ParsingStopsAtTheFirstLevelTooMany) {
  for (bool objects : {false, true}) {
    for (size_t levels : {size_t(0), size_t(1), kMaxJsonDepth}) {
      ParsedJson ok = parseJsonWithin(test::nestedJson(levels, objects));
      EXPECT_TRUE(ok.error.empty()) << levels << ": " << ok.error;
      EXPECT_TRUE(nestsWithin(ok.value)) << levels;
    }
    for (size_t levels : {kMaxJsonDepth + 1, size_t(300000)}) {
      ParsedJson deep = parseJsonWithin(test::nestedJson(levels, objects));
      EXPECT_EQ(deep.error, tooDeepDescription()) << levels;
      EXPECT_TRUE(deep.value.is_discarded());
    }
  }
  ParsedJson broken = parseJsonWithin("{\"a\":");
  EXPECT_EQ(broken.error.rfind("[json.exception.parse_error.101]", 0), 0u) << broken.error;
  EXPECT_TRUE(parseJsonWithin("[1] x").value.is_discarded());
}

TEST(JsonDepth, WalkingFindsTheDeepestBranchWithoutRecursing) {
  // Parsed without a limit: the library reads and frees any depth without recursing.
  auto parsed = [](const std::string& text) { return nlohmann::json::parse(text); };
  const std::string deep = test::nestedJson(300000, false);
  std::string manyShallowThenDeep = "[";
  for (int i = 0; i < 500; ++i) manyShallowThenDeep += "[0],";
  manyShallowThenDeep += test::nestedJson(kMaxJsonDepth, false) + "]";
  struct Case {
    std::string text;
    bool within;
  } cases[] = {
      {"1", true},
      {"[]", true},
      {test::nestedJson(kMaxJsonDepth, true), true},
      {test::nestedJson(kMaxJsonDepth + 1, true), false},
      // The deep branch after many shallow ones, and inside an object's later key.
      {manyShallowThenDeep, false},
      {"{\"a\":1,\"paths\":" + deep + "}", false},
      {"[{\"a\":[{\"a\":" + test::nestedJson(kMaxJsonDepth, true) + "}]}]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nestsWithin(parsed(c.text)), c.within) << c.text.substr(0, 60);
  }
}

}  // namespace
}  // namespace qarvo
