#include "database/text_trim.h"

#include <gtest/gtest.h>

namespace quorvel::database {
namespace {

TEST(TrimUnicodeWhitespace, RemovesWhiteSpaceOfEveryKindAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Buy milk  ", "Buy milk"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u00A0\u3000weekly\u2003\u205F", "weekly"},
      {"\u0085a b\u2028\u2029", "a b"},
      {"   ", ""},
      {"", ""},
      {"inner  space", "inner  space"},
      {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B"},  // not White_Space
      {"caf\u00E9 ", "caf\u00E9"},
      {" \xFF ", "\xFF"},  // a stray byte is kept
  };
  for (const Case& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quorvel::database
