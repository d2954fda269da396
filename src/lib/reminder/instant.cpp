/*
 * Converts between clock readings, RFC 3339 text and Instant, and does the small arithmetic the
 * due check needs. The conversions keep nanos from going negative even before 1970, because the
 * member-by-member comparison of Instant is chronological only then. The parser is built from
 * helpers that move a shared position forward on success and leave it alone on failure.
 */
#include "lib/reminder/instant.h"

#include <cstdio>
#include <ctime>

namespace quorvel::lib {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is made to start in March, which puts the leap day last. For 1970-01-01 this gives y
  // 1969, era 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted to round down: January
  // of year 0 has y -1 and falls in era -1 with yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

Instant instant_from(std::chrono::system_clock::time_point time) {
  auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = nanos / 1'000'000'000;
  std::int64_t rest = nanos % 1'000'000'000;
  // Half a second before the epoch divides into 0 seconds and -500,000,000 nanoseconds, and is
  // stored as -1 and 500,000,000.
  if (rest < 0) {
    rest += 1'000'000'000;
    --seconds;
  }
  return Instant{seconds, static_cast<std::int32_t>(rest)};
}

std::chrono::system_clock::time_point to_time_point(Instant instant) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(instant.seconds) + std::chrono::nanoseconds(instant.nanos)));
}

Instant add_seconds(Instant instant, std::int64_t seconds) {
  return Instant{instant.seconds + seconds, instant.nanos};
}

std::int64_t whole_seconds_between(Instant a, Instant b) {
  std::int64_t seconds = a.seconds - b.seconds;
  std::int64_t nanos = static_cast<std::int64_t>(a.nanos) - b.nanos;
  // The two differences can have opposite signs. For 10.2 minus 8.5 they are 2 and -300,000,000,
  // and the true 1.7 truncates to 1; the reverse subtraction gives -1.
  if (seconds > 0 && nanos < 0) return seconds - 1;
  if (seconds < 0 && nanos > 0) return seconds + 1;
  return seconds;
}

std::optional<Instant> parse_rfc3339(std::string_view text) {
  std::size_t pos = 0;
  int year, month, day, hour, minute, second;
  if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') ||
      !read_digits(text, pos, 2, month) || !expect(text, pos, '-') ||
      !read_digits(text, pos, 2, day))
    return std::nullopt;
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' '))
    return std::nullopt;
  ++pos;
  if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') ||
      !read_digits(text, pos, 2, minute) || !expect(text, pos, ':') ||
      !read_digits(text, pos, 2, second))
    return std::nullopt;
  // The month is tested before days_in_month uses it as an array index, and the order of these
  // conditions keeps it so.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60)
    return std::nullopt;
  std::int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are consumed but dropped, since nanos has no room for them.
      if (digits < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // A short fraction is scaled up to nanoseconds: .5 is read as 5 and becomes 500,000,000.
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }
  // An offset is required, because a time without one does not name a single instant.
  if (pos >= text.size()) return std::nullopt;
  std::int64_t offset = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int oh, om;
    if (!read_digits(text, pos, 2, oh) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  // A leap second counts as the last second of its minute.
  if (second == 60) second = 59;
  // Subtracting the offset turns the written time into UTC: 14:30 at +01:00 becomes 13:30.
  std::int64_t seconds =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second - offset;
  return Instant{seconds, static_cast<std::int32_t>(nanos)};
}

std::string format_local_due(Instant instant) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t seconds = static_cast<std::time_t>(instant.seconds);
  std::tm local{};
  // An instant that the C library cannot convert gives an empty text.
  if (!localtime_r(&seconds, &local)) return {};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %02d, %04d %02d:%02d", kMonths[local.tm_mon],
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
  return buffer;
}

}  // namespace quorvel::lib
