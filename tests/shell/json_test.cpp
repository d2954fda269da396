/*
 * Checks how JSON is written for the page and how its nesting is bounded. One count runs over raw
 * text, another over an already parsed value, and parse_json turns text past the shared limit into
 * an error. The nesting tests build their input with nested(), whose depth is the number of open
 * arrays, so a limit of 512 is probed at exactly 512 and 513.
 */
#include "shell/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel::shell {
namespace {

TEST(PageText, KeepsKeyOrderAndReplacesBytesThatAreNotUtf8) {
  // The byte FF cannot occur in UTF-8, so it comes out as U+FFFD, the bytes EF BF BD, while the
  // valid two-byte letter passes unchanged.
  Json value = {{"name", std::string("caf\xC3\xA9")}, {"path", std::string("/tmp/\xFF.txt")}};
  EXPECT_EQ(page_text(value), "{\"name\":\"caf\xC3\xA9\",\"path\":\"/tmp/\xEF\xBF\xBD.txt\"}");
}

std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonNesting, CountsOpenArraysAndObjectsOutsideStrings) {
  struct Case {
    std::string text;
    std::size_t limit;
    // Zero-based offset of the opening bracket that passes the limit, empty when none does. In [1,
    // {"a": []}] with limit 2, the third opener stands at byte 10.
    std::optional<std::size_t> overflow_at;
  };
  const Case cases[] = {
      {"1", 0, std::nullopt},
      {"[]", 0, 0},
      {"[]", 1, std::nullopt},
      {"[[]]", 1, 1},
      {"[1, {\"a\": []}]", 2, 10},
      {"[1, {\"a\": []}]", 3, std::nullopt},
      {"[], [], []", 1, std::nullopt},    // siblings do not add up
      {"[\"[[[[\"]", 1, std::nullopt},    // brackets inside a string
      {"[\"\\\"[[\"]", 1, std::nullopt},  // an escaped quote does not end the string
      {"[\"\\\\\", [[]]]", 2, 8},         // an escaped backslash does
      {"]]]][[", 1, 5},                   // stray closers do not lower the count below zero
      {nested(512), 512, std::nullopt},
      {nested(513), 512, 512},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_nesting_overflow(c.text, c.limit), c.overflow_at) << c.text;
  }
}

TEST(JsonNesting, ValuesAreMeasuredWithoutRecursion) {
  // Deep enough to overflow the stack of any recursive walk.
  auto deep = Json::parse(nested(100000), nullptr, false);
  ASSERT_FALSE(deep.is_discarded());
  EXPECT_TRUE(nests_deeper_than(deep, kMaxJsonDepth));
  EXPECT_FALSE(nests_deeper_than(Json::parse(nested(512)), 512));
  EXPECT_TRUE(nests_deeper_than(Json::parse(nested(513)), 512));
  // A scalar has depth 0, while an empty container already counts as one level.
  EXPECT_FALSE(nests_deeper_than(Json(7), 0));
  EXPECT_TRUE(nests_deeper_than(Json::object(), 0));
  EXPECT_FALSE(nests_deeper_than(Json{{"a", {1, 2}}, {"b", {{"c", nullptr}}}}, 2));
  EXPECT_TRUE(nests_deeper_than(Json{{"a", {1, 2}}, {"b", {{"c", {1}}}}}, 2));
}

TEST(JsonNesting, ParseRefusesTextPastTheLimitAndNonJson) {
  auto at_limit = parse_json(nested(kMaxJsonDepth, "1"));
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_FALSE(nests_deeper_than(*at_limit, kMaxJsonDepth));
  auto over = parse_json(nested(kMaxJsonDepth + 1));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "JSON nests deeper than 512 levels");
  EXPECT_EQ(parse_json(nested(100000)).error(), "JSON nests deeper than 512 levels");
  EXPECT_EQ(parse_json("{\"a\": ").error(), "not JSON text");
}

}  // namespace
}  // namespace quorvel::shell
