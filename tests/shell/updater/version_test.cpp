/*
 * Checks that version strings parse into their parts, that malformed ones are refused, and that
 * two parsed versions are ordered by semantic-version precedence.
 */
#include "shell/plugins/updater/version.h"

#include <gtest/gtest.h>

namespace quorvel::shell::plugins::updater {
namespace {

// Only the sign of the answer counts. If either text fails to parse, neither result is
// dereferenced and 99 is returned, which also fails the less-than and equality checks.
int compare(const char* a, const char* b) {
  auto va = parse_version(a);
  auto vb = parse_version(b);
  EXPECT_TRUE(va.ok() && vb.ok()) << a << " / " << b;
  return (va.ok() && vb.ok()) ? compare_versions(*va, *vb) : 99;
}

TEST(VersionTest, OrdersByPrecedence) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  const Case cases[] = {
      {"0.6.15", "0.6.16"},
      {"0.6.15", "0.7.0"},
      {"0.6.15", "1.0.0"},
      {"0.6.9", "0.6.10"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-rc.1", "1.0.0"},
      {"0.6.15", "v0.6.16"},
  };
  // Each pair is asked both ways round, so a comparison that gave the same sign for both orders
  // would fail.
  for (const auto& c : cases) {
    EXPECT_LT(compare(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(compare(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
  }
  EXPECT_EQ(compare("0.6.15", "0.6.15+build.7"), 0);
  EXPECT_EQ(compare("v1.2.3", "1.2.3"), 0);
}

TEST(VersionTest, RejectsMalformedVersions) {
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
        " 1.2.3", "1.2.-3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text).ok()) << '"' << text << '"';
  }
  // The pre-release part is split at its dots and kept as text, so "rc.1" gives "rc" and "1".
  auto parsed = parse_version("2.10.3-rc.1+abc");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->major, 2u);
  EXPECT_EQ(parsed->minor, 10u);
  EXPECT_EQ(parsed->patch, 3u);
  EXPECT_EQ(parsed->prerelease, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(parsed->build, "abc");
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater
