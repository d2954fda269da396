/*
 * Tests turning clock times into RFC 3339 text, a UTC date and a count of microseconds. Fixed
 * times are built from seconds and nanoseconds since 1970, so the expected texts are exact; only
 * the last test reads the real clock and checks just the form.
 */
#include "database/rfc3339.h"

#include <gtest/gtest.h>

#include <regex>

namespace quorvel::database {
namespace {

using std::chrono::nanoseconds;

Clock::time_point at(std::int64_t seconds, std::int64_t nanos) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(seconds) + nanoseconds(nanos)));
}

constexpr std::int64_t k2025_03_01_08_15_30 = 1740816930;

TEST(Rfc3339, FormatsUtcWithFewestExactFractionDigits) {
  // The fraction grows in groups of three digits: 123456700 ns needs seven, so nine are written,
  // and a zero fraction is left out.
  struct Case {
    std::int64_t nanos;
    const char* text;
  } cases[] = {
      {0, "2025-03-01T08:15:30+00:00"},
      {500000000, "2025-03-01T08:15:30.500+00:00"},
      {123000000, "2025-03-01T08:15:30.123+00:00"},
      {123456000, "2025-03-01T08:15:30.123456+00:00"},
      {123456700, "2025-03-01T08:15:30.123456700+00:00"},
      {1, "2025-03-01T08:15:30.000000001+00:00"},
      {1000, "2025-03-01T08:15:30.000001+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_rfc3339_utc(at(k2025_03_01_08_15_30, c.nanos)), c.text) << c.nanos;
  }
}

TEST(Rfc3339, HandlesCalendarEdges) {
  EXPECT_EQ(format_rfc3339_utc(at(0, 0)), "1970-01-01T00:00:00+00:00");
  // One second before 1970 plus 999 ms is -1 ms, so the fraction still counts forward from the
  // earlier second.
  EXPECT_EQ(format_rfc3339_utc(at(-1, 999000000)), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ(format_rfc3339_utc(at(951782400, 0)), "2000-02-29T00:00:00+00:00");
  EXPECT_EQ(format_rfc3339_utc(at(4102444799, 0)), "2099-12-31T23:59:59+00:00");
}

TEST(Rfc3339, MicrosAndDate) {
  EXPECT_EQ(unix_micros(at(k2025_03_01_08_15_30, 123456789)), 1740816930123456);
  // This is -500 ns, which must round down to -1; plain integer division would give 0.
  EXPECT_EQ(unix_micros(at(-1, 999999500)), -1);
  EXPECT_EQ(format_utc_date(at(k2025_03_01_08_15_30, 0)), "2025-03-01");
  // 08:15:30 is 29730 seconds into the day and 29731 are taken off, which lands on 23:59:59 of the
  // day before.
  EXPECT_EQ(format_utc_date(at(k2025_03_01_08_15_30 - 8 * 3600 - 931, 0)), "2025-02-28");
}

TEST(Rfc3339, NowHasTheOffsetForm) {
  const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
  EXPECT_TRUE(std::regex_match(now_rfc3339_utc(), form)) << now_rfc3339_utc();
}

}  // namespace
}  // namespace quorvel::database
