/*
 * Formats instants as UTC text and as microsecond counts. Both text forms take their date from the
 * same split into day, seconds and nanoseconds, so they agree on the calendar day.
 */
#include "database/rfc3339.h"

#include <cstdio>

namespace quorvel::database {
namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::nanoseconds;

struct UtcParts {
  std::chrono::year_month_day date;
  long long seconds_of_day;
  long long nanos;
};

UtcParts split_utc(Clock::time_point instant) {
  const auto ns = std::chrono::time_point_cast<nanoseconds>(instant);
  // floor rounds toward the past, which keeps the time of day non-negative before 1970. One second
  // before the epoch falls on 1969-12-31 with 86399 seconds, shown as 23:59:59.
  const auto day = floor<days>(ns);
  const auto in_day = ns - day;
  const auto secs = floor<std::chrono::seconds>(in_day);
  return UtcParts{std::chrono::year_month_day{day}, secs.count(), (in_day - secs).count()};
}

}  // namespace

std::string format_rfc3339_utc(Clock::time_point instant) {
  const UtcParts p = split_utc(instant);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld",
                        static_cast<int>(p.date.year()), static_cast<unsigned>(p.date.month()),
                        static_cast<unsigned>(p.date.day()), p.seconds_of_day / 3600,
                        (p.seconds_of_day / 60) % 60, p.seconds_of_day % 60);
  // The coarsest exact unit is tried first: 120000000 ns gives ".120", 123456000 gives ".123456"
  // and 5 gives ".000000005". The zero padding keeps each digit in its place.
  if (p.nanos != 0) {
    if (p.nanos % 1000000 == 0) {
      n += std::snprintf(buf + n, sizeof buf - n, ".%03lld", p.nanos / 1000000);
    } else if (p.nanos % 1000 == 0) {
      n += std::snprintf(buf + n, sizeof buf - n, ".%06lld", p.nanos / 1000);
    } else {
      n += std::snprintf(buf + n, sizeof buf - n, ".%09lld", p.nanos);
    }
  }
  std::string out(buf, static_cast<std::size_t>(n));
  out += "+00:00";
  return out;
}

std::string now_rfc3339_utc() {
  return format_rfc3339_utc(Clock::now());
}

std::int64_t unix_micros(Clock::time_point instant) {
  // A plain cast would round toward zero and move instants before the epoch forward.
  return floor<std::chrono::microseconds>(instant.time_since_epoch()).count();
}

std::string format_utc_date(Clock::time_point instant) {
  const UtcParts p = split_utc(instant);
  char buf[32];
  const int n =
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(p.date.year()),
                    static_cast<unsigned>(p.date.month()), static_cast<unsigned>(p.date.day()));
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace quorvel::database
