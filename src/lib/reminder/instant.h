// Instants of the reminder engine: read from RFC 3339 text (any offset) and compared to
// the nanosecond, and the local-time text of a notification body.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::lib {

struct Instant {
  std::int64_t seconds = 0;  // since the Unix epoch
  std::int32_t nanos = 0;    // 0 .. 999,999,999
  auto operator<=>(const Instant&) const = default;
};

Instant instant_from(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point to_time_point(Instant instant);
Instant add_seconds(Instant instant, std::int64_t seconds);

// Whole seconds of (a - b), truncated toward zero.
std::int64_t whole_seconds_between(Instant a, Instant b);

// "2025-03-05T14:30:00Z", "2025-03-05T14:30:00.5+01:00", ... ; none when not RFC 3339.
std::optional<Instant> parse_rfc3339(std::string_view text);

// "%b %d, %Y %H:%M" in the local time zone, with English month abbreviations whatever
// the process locale is.
std::string format_local_due(Instant instant);

}  // namespace quorvel::lib
