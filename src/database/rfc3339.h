// Instants as text: RFC 3339 in UTC with the offset "+00:00" and a fraction of
// 0, 3, 6 or 9 digits (the fewest that show the value exactly).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvel::database {

using Clock = std::chrono::system_clock;

// For example "2025-03-01T08:15:30.123456700+00:00" or "2025-03-01T08:15:30+00:00".
std::string format_rfc3339_utc(Clock::time_point instant);

// The current time in the form above.
std::string now_rfc3339_utc();

// Whole microseconds since the Unix epoch (rounded toward minus infinity).
std::int64_t unix_micros(Clock::time_point instant);

// The UTC calendar date as "%Y-%m-%d".
std::string format_utc_date(Clock::time_point instant);

}  // namespace quorvel::database
