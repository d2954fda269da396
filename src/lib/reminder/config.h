// The reminder preferences pushed by the page: lead times before a due moment and the
// repeat interval. Kept in memory only; every start begins at the defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "lib/guarded_cell.h"

namespace quorvel::lib {

struct ReminderConfig {
  GuardedCell<std::vector<std::int64_t>> lead_minutes;
  GuardedCell<std::optional<std::int64_t>> repeat_minutes;
};

// A single lead of 15 minutes, repeats off.
ReminderConfig default_reminder_config();

// The lead list stored for a schedule name (exact, case-sensitive match).
std::vector<std::int64_t> leads_for_schedule(std::string_view schedule);

Result<void> set_reminder_schedule(const ReminderConfig& config, std::string_view schedule);
Result<void> set_reminder_repeat_interval(const ReminderConfig& config,
                                          std::optional<std::int64_t> minutes);

// Copies for one due-task check; a poisoned lock reads as the default.
std::vector<std::int64_t> read_leads(const ReminderConfig& config);
std::optional<std::int64_t> read_repeat_minutes(const ReminderConfig& config);

}  // namespace quorvel::lib
