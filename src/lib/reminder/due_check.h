// Which open tasks to remind now: the lead times and the repeat interval applied to the
// task list and the reminder memory. Pure: delivering the reminders is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/task.h"
#include "lib/reminder/instant.h"
#include "lib/reminder/memory.h"

namespace quorvel::lib {

struct DueReminder {
  std::size_t task_index;  // into the task list
  std::int64_t lead;       // minutes
  std::int64_t seconds_until_due;
  Instant due;
};

struct DueCheckInput {
  std::vector<std::int64_t> leads;
  std::optional<std::int64_t> repeat_minutes;
  std::optional<bool> keep_overdue_reminders;  // only an explicit false stops overdue ones
  Instant now;
  std::string now_text;  // `now` as RFC 3339, remembered for each reminder
};

// Prunes and updates `memory` as if every returned reminder were delivered; answers the
// reminders in task-list order.
std::vector<DueReminder> plan_due_reminders(const std::vector<database::Task>& tasks,
                                            ReminderState& memory, const DueCheckInput& input);

}  // namespace quorvel::lib
