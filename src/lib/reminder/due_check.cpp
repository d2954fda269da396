/*
 * Decides which tasks to remind by comparing each due moment with the lead windows and with what
 * the memory says was already sent. Stale entries are pruned first; then each open task picks a
 * lead smaller than its last one or, failing that, a repeat once the interval has passed. Choices
 * go straight into the memory, which the caller has to save for them to count at the next check.
 */
#include "lib/reminder/due_check.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace quorvel::lib {
namespace {

// A lead of 15 matches from 900 seconds before the due moment down to 0, a lead of 0 matches 120
// seconds either side, and a lead of -5 matches from 300 seconds overdue onward.
bool within_lead_window(std::int64_t lead, std::int64_t seconds_until_due) {
  if (lead > 0) return seconds_until_due >= 0 && seconds_until_due <= 60 * lead;
  if (lead == 0) return seconds_until_due >= -120 && seconds_until_due <= 120;
  return seconds_until_due <= 60 * lead;
}

}  // namespace

std::vector<DueReminder> plan_due_reminders(const std::vector<database::Task>& tasks,
                                            ReminderState& memory, const DueCheckInput& input) {
  std::unordered_set<std::string> open_dated;
  for (const auto& task : tasks)
    if (!task.is_completed && task.due_date) open_dated.insert(task.id);
  std::erase_if(memory.notified,
                [&](const auto& item) { return !open_dated.contains(item.first); });

  std::vector<std::int64_t> leads_desc = input.leads;
  std::sort(leads_desc.begin(), leads_desc.end(), std::greater<>());
  bool any_non_negative = false;
  std::int64_t largest = 0;
  for (auto lead : input.leads) {
    if (lead >= 0) {
      any_non_negative = true;
      largest = std::max(largest, lead);
    }
  }
  const Instant window_end = add_seconds(input.now, largest * 60);
  const bool repeats_on = input.repeat_minutes && *input.repeat_minutes >= 1;
  const bool stop_overdue = input.keep_overdue_reminders == false;

  std::vector<DueReminder> due;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const auto& task = tasks[i];
    if (task.is_completed || !task.due_date) continue;
    auto due_moment = parse_rfc3339(*task.due_date);
    if (!due_moment) continue;
    // With negative leads alone, largest stays 0 and marks no real window, so the cut-off needs a
    // lead of zero or more.
    if (*due_moment > window_end && any_non_negative) {
      memory.notified.erase(task.id);
      continue;
    }
    if (input.leads.empty()) {
      memory.notified.erase(task.id);
      continue;
    }
    auto& entry = memory.notified[task.id];
    // A changed due text counts as a new deadline, so the leads already sent for the old one are
    // forgotten.
    if (entry.due_iso != task.due_date) {
      entry = ReminderEntry{task.due_date, std::nullopt, std::nullopt};
    }
    const std::int64_t seconds_until_due = whole_seconds_between(*due_moment, input.now);
    if (stop_overdue && seconds_until_due <= 0) {
      memory.notified.erase(task.id);
      continue;
    }

    std::optional<std::int64_t> chosen;
    // Leads run from largest to smallest and must be below the last one sent, so after 15 only a
    // smaller one can follow.
    for (auto lead : leads_desc) {
      if (entry.last_lead && lead >= *entry.last_lead) continue;
      if (within_lead_window(lead, seconds_until_due)) {
        chosen = lead;
        break;
      }
    }
    if (!chosen && repeats_on) {
      // Before the due moment a repeat needs an earlier reminder and a time inside the largest
      // lead; once overdue it needs neither.
      bool waiting = seconds_until_due > 0 &&
                     (seconds_until_due > 60 * largest || !entry.last_lead.has_value());
      if (!waiting) {
        std::optional<Instant> last =
            entry.last_repeat_iso ? parse_rfc3339(*entry.last_repeat_iso) : std::nullopt;
        // Lead reminders set last_repeat_iso too, so with an interval of 10 a repeat waits 600
        // seconds from the latest reminder of either kind.
        if (!last || whole_seconds_between(input.now, *last) >= 60 * *input.repeat_minutes)
          chosen = entry.last_lead.value_or(0);
      }
    }
    if (!chosen) continue;
    entry.last_lead = *chosen;
    entry.last_repeat_iso = input.now_text;
    due.push_back(DueReminder{i, *chosen, seconds_until_due, *due_moment});
  }
  return due;
}

}  // namespace quorvel::lib
