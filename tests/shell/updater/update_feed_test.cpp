/*
 * Runs parse_update_feed on JSON written in the tests, with no server or files involved. It covers
 * the fields taken from a good feed, the optional ones, the exact error for each kind of malformed
 * feed, and the nesting limit. A last test checks the platform key that the running machine
 * reports.
 */
#include "shell/plugins/updater/update_feed.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::shell::plugins::updater {
namespace {

TEST(UpdateFeedTest, ReadsTheReleaseForThePlatform) {
  const char* feed = R"({
    "version": "0.7.0",
    "notes": "Faster start",
    "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {
      "windows-x86_64": {"url": "https://example.org/q.exe", "signature": "d2lu"},
      "linux-x86_64": {"url": "https://example.org/quorvel", "signature": "bGludXg="}
    }
  })";
  // The Windows entry stands first in the text, so taking the first platform instead of the
  // requested one would fail below.
  auto release = parse_update_feed(feed, "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release->version_text, "0.7.0");
  EXPECT_EQ(release->version.minor, 7u);
  EXPECT_EQ(release->notes, "Faster start");
  EXPECT_EQ(release->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(release->url, "https://example.org/quorvel");
  EXPECT_EQ(release->signature, "bGludXg=");
  // The raw document keeps both platforms, including the one that was not chosen.
  EXPECT_EQ(release->raw["platforms"].size(), 2u);
}

TEST(UpdateFeedTest, NotesAndDateAreOptional) {
  // Notes are null here and the date is absent; both must come out as no value.
  auto release = parse_update_feed(
      R"({"version":"1.0.0","notes":null,"platforms":{"linux-x86_64":{"url":"https://x/q","signature":"cw=="}}})",
      "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_FALSE(release->notes.has_value());
  EXPECT_FALSE(release->pub_date.has_value());
}

TEST(UpdateFeedTest, RejectsMalformedFeeds) {
  struct Case {
    const char* feed;
    const char* error;
  };
  // Errors are compared whole. Some rows also fix the order of the checks: the one with numeric
  // notes has no Linux release either, yet the notes must be what is reported.
  const Case cases[] = {
      {"", "update feed is not valid JSON"},
      {"{\"version\": ", "update feed is not valid JSON"},
      {"[1,2]", "update feed is not a JSON object"},
      {R"({"platforms":{}})", "update feed has no text \"version\""},
      {R"({"version":7,"platforms":{}})", "update feed has no text \"version\""},
      {R"({"version":"seven","platforms":{}})", "update feed has an invalid version \"seven\""},
      {R"({"version":"1.0.0"})", "update feed has no \"platforms\" object"},
      {R"({"version":"1.0.0","notes":5,"platforms":{}})", "update feed \"notes\" is not text"},
      {R"({"version":"1.0.0","pub_date":[],"platforms":{}})",
       "update feed \"pub_date\" is not text"},
      {R"({"version":"1.0.0","platforms":{"darwin-aarch64":{"url":"https://x","signature":"cw=="}}})",
       "update feed has no release for platform linux-x86_64"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"cw=="}}})",
       "update feed has no text \"url\" for platform linux-x86_64"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x","signature":""}}})",
       "update feed has no text \"signature\" for platform linux-x86_64"},
  };
  for (const auto& c : cases) {
    auto release = parse_update_feed(c.feed, "linux-x86_64");
    // A fatal check, since error() is read next and a parsed feed has none to compare.
    ASSERT_FALSE(release.ok()) << c.feed;
    EXPECT_EQ(release.error(), c.error) << c.feed;
  }
}

TEST(UpdateFeedTest, AFeedNestedPastTheLimitIsRefusedBeforeItIsRead) {
  // The feed is kept whole ("raw") and answered to the page, so its depth is bounded.
  auto feed = [](std::size_t depth) {
    // The outer object is itself one level, so 511 brackets make 512 levels, the deepest accepted,
    // and 512 brackets make 513.
    return R"({"version":"1.0.0","extra":)" + std::string(depth, '[') + std::string(depth, ']') +
           R"(,"platforms":{"linux-x86_64":{"url":"https://x/q","signature":"cw=="}}})";
  };
  auto at_limit = parse_update_feed(feed(511), "linux-x86_64");
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_EQ(at_limit->url, "https://x/q");
  // One level too many tests the boundary; 100000 stands for input on which code that recurses
  // once per level could run out of stack.
  for (std::size_t depth : {std::size_t{512}, std::size_t{100000}}) {
    auto deep = parse_update_feed(feed(depth), "linux-x86_64");
    ASSERT_FALSE(deep.ok()) << depth;
    EXPECT_EQ(deep.error(), "update feed JSON nests deeper than 512 levels");
  }
}

TEST(UpdateFeedTest, PlatformKeyNamesLinuxAndTheCpu) {
  // Just the "linux-" start is fixed, so the test passes on different CPUs as long as theirs is
  // recognised.
  EXPECT_TRUE(current_platform_key().starts_with("linux-"));
  EXPECT_NE(current_platform_key(), "linux-unknown");
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater
