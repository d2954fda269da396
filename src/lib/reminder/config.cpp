/*
 * Holds the rules for the two reminder settings, each behind its own lock. The setters normalise a
 * value before taking the lock and report a poisoned lock as an error. The readers return copies
 * and fall back to a default, so a due-task check works on them with the lock released.
 */
#include "lib/reminder/config.h"

#include <algorithm>

namespace quorvel::lib {

namespace {
const std::vector<std::int64_t> kDefaultLeads{15};
}

ReminderConfig default_reminder_config() {
  return ReminderConfig{GuardedCell<std::vector<std::int64_t>>(kDefaultLeads),
                        GuardedCell<std::optional<std::int64_t>>(std::nullopt)};
}

std::vector<std::int64_t> leads_for_schedule(std::string_view schedule) {
  // An empty list turns repeats off as well: plan_due_reminders picks nothing when there are no
  // leads.
  if (schedule == "off") return {};
  if (schedule == "tight") return {5, 0};
  if (schedule == "focused") return {10, 5, 0};
  if (schedule == "full") return {15, 10, 5, 0};
  return kDefaultLeads;
}

Result<void> set_reminder_schedule(const ReminderConfig& config, std::string_view schedule) {
  auto leads = leads_for_schedule(schedule);
  auto guard = config.lead_minutes.lock();
  if (guard.poisoned()) return make_error("failed to lock reminder schedule");
  guard.value() = std::move(leads);
  return {};
}

Result<void> set_reminder_repeat_interval(const ReminderConfig& config,
                                          std::optional<std::int64_t> minutes) {
  std::optional<std::int64_t> value;
  // Zero, negative and absent values turn repeats off, and large ones are capped: 45 is stored as
  // 30, while 10 stays 10.
  if (minutes && *minutes > 0) value = std::min<std::int64_t>(*minutes, 30);
  auto guard = config.repeat_minutes.lock();
  if (guard.poisoned()) return make_error("failed to lock reminder repeat interval");
  guard.value() = value;
  return {};
}

std::vector<std::int64_t> read_leads(const ReminderConfig& config) {
  auto guard = config.lead_minutes.lock();
  if (guard.poisoned()) return kDefaultLeads;
  return guard.value();
}

std::optional<std::int64_t> read_repeat_minutes(const ReminderConfig& config) {
  auto guard = config.repeat_minutes.lock();
  if (guard.poisoned()) return std::nullopt;
  return guard.value();
}

}  // namespace quorvel::lib
