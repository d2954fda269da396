// The reader of our own small JSON files: what it keeps of a document (numbers as written, at
// any magnitude; members in order) and the exact text and position of every error, which the
// files' callers show unchanged.
#include "lib/strict_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::lib::json {
namespace {

// Being an integer and fitting in 64 signed bits are separate facts here. 9223372036854775808 is
// one above the largest i64, so it is still an integer but does not fit, and 309 nines are beyond
// even a double. A fraction or an exponent makes a number a non-integer, whatever its size.
TEST(StrictJson, NumbersAreKeptAsWrittenAtAnyMagnitude) {
  struct Case {
    std::string text;
    bool integer;
    bool fits_i64;
  };
  const std::vector<Case> cases = {
      {"0", true, true},
      {"-9223372036854775808", true, true},
      {"9223372036854775808", true, false},
      {std::string(309, '9'), true, false},
      {"1e400", false, false},
      {"-1E+999", false, false},
      {"-0.5e-400", false, false},
  };
  for (const Case& c : cases) {
    auto node = parse(c.text);
    // The fatal assertion matters: the checks after it dereference the node, which exists only
    // when parsing succeeded.
    ASSERT_TRUE(node.ok()) << c.text << ": " << node.error();
    EXPECT_EQ(node->kind, Node::Kind::Number) << c.text;
    EXPECT_EQ(node->text, c.text);
    EXPECT_EQ(node->integer, c.integer) << c.text;
    EXPECT_EQ(node->fits_i64, c.fits_i64) << c.text;
  }
  // The lowest i64 has a magnitude one larger than the highest, so a reader that builds the
  // positive value first and then negates it would overflow on this input.
  EXPECT_EQ(parse("-9223372036854775808")->int_value, INT64_MIN);
}

TEST(StrictJson, StringsMembersAndEndPositions) {
  auto node = parse("{\"a\": \"x\\u00e9\\ud83d\\ude00\\u0000\",\n \"a\": [true, null]}");
  ASSERT_TRUE(node.ok()) << node.error();
  ASSERT_EQ(node->members.size(), 2u);  // duplicates stay, in file order
  // The explicit length of 8 keeps the final NUL, at which a plain C string would end: one byte
  // for x, two for the accented letter, four for the surrogate pair joined into one character, one
  // for the NUL.
  EXPECT_EQ(node->members[0].second.text, std::string("x\xC3\xA9\xF0\x9F\x98\x80\0", 8));
  EXPECT_EQ(node->members[0].second.end.line, 1u);
  // An end position is the 1-based column of the value's last character, counted in the source
  // text and not in the decoded string. The closing quote is the 33rd character of its line,
  // although the string holds only 8 bytes.
  EXPECT_EQ(node->members[0].second.end.column, 33u);
  const Node& list = node->members[1].second;
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_TRUE(list.items[0].boolean);
  EXPECT_EQ(list.items[1].kind, Node::Kind::Null);
  EXPECT_EQ(list.end.line, 2u);
  EXPECT_EQ(list.end.column, 18u);
  EXPECT_EQ(node->end.column, 19u);
}

TEST(StrictJson, ErrorsNameTheProblemAndWhereReadingStopped) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The doubled backslashes put the escapes into the message as readable text, so the expected
  // error holds no control character itself.
  const std::string control = "control character (\\u0000-\\u001F) found while parsing a string";
  // Columns follow where reading stopped, which is not in each case the offending character.
  // "trux" reports column 4, the x itself, while "1.x" reports column 2, the point before the x.
  // At the end of input it is the last character read, or 0 for an empty text. The row of 200
  // brackets fails at column 129 because 128 nested levels are accepted.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul!", "expected ident at line 1 column 4"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 2"},
      {"1ex", "invalid number at line 1 column 2"},
      {"[", "EOF while parsing a value at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "expected value at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"\"a\\", "EOF while parsing a string at line 1 column 3"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\uZZZZ\"", "invalid escape at line 1 column 4"},
      {"\"\\u12\"", "invalid escape at line 1 column 6"},
      {"\"\\u00", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 7"},
      {"\"\\uD800\\x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"", control + " at line 1 column 3"},
      {std::string("\"a\0b\"", 5), control + " at line 1 column 3"},
      {std::string(200, '['), "recursion limit exceeded at line 1 column 129"},
  };
  for (const Case& c : cases) {
    auto node = parse(c.text);
    ASSERT_FALSE(node.ok()) << c.text;
    EXPECT_EQ(node.error(), c.error) << c.text;
  }
}

TEST(StrictJson, TypeErrorsDescribeWhatWasFound) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The position is where the value ends, so " 7" gives column 2. Numbers are quoted as they were
  // written, but strings appear decoded: the six source characters of the string row print as a"b,
  // with the inner quote no longer escaped.
  const std::vector<Case> cases = {
      {"null", "invalid type: null, expected i64 at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected i64 at line 1 column 5"},
      {" 7", "invalid type: integer `7`, expected i64 at line 1 column 2"},
      {"1e400", "invalid type: floating point `1e400`, expected i64 at line 1 column 5"},
      {"\"a\\\"b\"", "invalid type: string \"a\"b\", expected i64 at line 1 column 6"},
      {"[]", "invalid type: sequence, expected i64 at line 1 column 2"},
      {"{}", "invalid type: map, expected i64 at line 1 column 2"},
  };
  for (const Case& c : cases) {
    auto node = parse(c.text);
    ASSERT_TRUE(node.ok()) << c.text << ": " << node.error();
    EXPECT_EQ(type_error(*node, "i64"), c.error) << c.text;
  }
}

}  // namespace
}  // namespace quorvel::lib::json
