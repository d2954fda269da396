#include "lib/reminder/due_check.h"

#include <gtest/gtest.h>

#include "database/rfc3339.h"

namespace quorvel::lib {
namespace {

using database::Task;

const Instant kNow{1'800'000'000, 500'000'000};  // a fixed check time with a fraction

std::string at(std::int64_t seconds_from_now) {
  return database::format_rfc3339_utc(to_time_point(add_seconds(kNow, seconds_from_now)));
}

Task task(std::string id, std::optional<std::string> due, bool completed = false) {
  Task t;
  t.id = std::move(id);
  t.title = "Task " + t.id;
  t.due_date = std::move(due);
  t.is_completed = completed;
  return t;
}

DueCheckInput input(std::vector<std::int64_t> leads, std::optional<std::int64_t> repeat = {},
                    std::optional<bool> keep = {}, Instant now = kNow) {
  return DueCheckInput{std::move(leads), repeat, keep, now,
                       database::format_rfc3339_utc(to_time_point(now))};
}

// Runs one check and answers the leads delivered (per task, in list order).
std::vector<std::int64_t> leads_of(const std::vector<DueReminder>& due) {
  std::vector<std::int64_t> out;
  for (const auto& d : due) out.push_back(d.lead);
  return out;
}

TEST(DueCheckTest, LeadWindowEdges) {
  struct Case {
    std::vector<std::int64_t> leads;
    std::int64_t seconds;
    std::optional<std::int64_t> expected_lead;
  };
  const std::vector<Case> cases = {
      {{15}, 900, 15},
      {{15}, 901, std::nullopt},
      {{15}, 0, 15},
      {{15}, -1, std::nullopt},  // a positive lead never applies after the due moment
      {{0}, 120, std::nullopt},  // beyond the window end of a largest lead 0
      {{0}, -120, 0},
      {{0}, 121, std::nullopt},
      {{0}, -121, std::nullopt},
      {{15, 10, 5, 0}, 200, 15},
      {{15, 10, 5, 0}, -600, std::nullopt},
  };
  for (const auto& c : cases) {
    ReminderState memory;
    std::vector<Task> tasks{task("t", at(c.seconds))};
    auto due = plan_due_reminders(tasks, memory, input(c.leads));
    if (c.expected_lead) {
      ASSERT_EQ(due.size(), 1u) << c.seconds << " " << at(c.seconds);
      EXPECT_EQ(due[0].lead, *c.expected_lead);
      EXPECT_EQ(due[0].seconds_until_due, c.seconds);
    } else {
      EXPECT_TRUE(due.empty()) << c.seconds;
    }
  }
}

TEST(DueCheckTest, SmallerLeadsFireInTurnAndNeverRepeat) {
  std::vector<Task> tasks{task("t", at(200))};
  ReminderState memory;
  std::vector<std::int64_t> leads{15, 10, 5, 0};
  std::vector<std::int64_t> fired;
  for (int minute = 0; minute < 5; ++minute) {
    auto now = add_seconds(kNow, minute * 60);
    for (auto lead : leads_of(plan_due_reminders(tasks, memory, input(leads, {}, {}, now))))
      fired.push_back(lead);
  }
  EXPECT_EQ(fired, (std::vector<std::int64_t>{15, 10, 5, 0}));
  EXPECT_EQ(memory.notified.at("t").last_lead, 0);
}

TEST(DueCheckTest, LeadZeroAfterFiveNearTheDueMoment) {
  for (std::int64_t seconds : {120, -120, 121, -121}) {
    ReminderState memory{{{"t", ReminderEntry{at(seconds), 5, at(-600)}}}};
    std::vector<Task> tasks{task("t", at(seconds))};
    auto due = plan_due_reminders(tasks, memory, input({5, 0}));
    EXPECT_EQ(due.size(), std::abs(seconds) <= 120 ? 1u : 0u) << seconds;
  }
}

TEST(DueCheckTest, OverdueTaskRepeatsOnlyWithRepeatsOn) {
  std::vector<Task> tasks{task("t", at(-600))};
  ReminderState memory;
  EXPECT_TRUE(plan_due_reminders(tasks, memory, input({15, 10, 5, 0})).empty());
  auto due = plan_due_reminders(tasks, memory, input({15, 10, 5, 0}, 5));
  ASSERT_EQ(leads_of(due), std::vector<std::int64_t>{0});
  EXPECT_EQ(memory.notified.at("t").last_lead, 0);
  // Within the interval nothing fires; after it, the next repeat does.
  EXPECT_TRUE(
      plan_due_reminders(tasks, memory, input({15, 10, 5, 0}, 5, {}, add_seconds(kNow, 299)))
          .empty());
  EXPECT_EQ(plan_due_reminders(tasks, memory, input({15, 10, 5, 0}, 5, {}, add_seconds(kNow, 300)))
                .size(),
            1u);
}

TEST(DueCheckTest, RepeatsKeepTheLastLeadUntilAndAfterTheDueMoment) {
  std::vector<Task> tasks{task("t", at(14 * 60))};
  ReminderState memory;
  std::vector<std::int64_t> fired;
  for (int minute = 0; minute < 18; ++minute) {
    auto due =
        plan_due_reminders(tasks, memory, input({15}, 1, {}, add_seconds(kNow, minute * 60)));
    for (auto lead : leads_of(due)) fired.push_back(lead);
  }
  EXPECT_EQ(fired, std::vector<std::int64_t>(18, 15));
}

TEST(DueCheckTest, KeepOverdueFalseStopsAtTheDueMoment) {
  std::vector<Task> tasks{task("t", at(0))};
  ReminderState memory{{{"t", ReminderEntry{at(0), 5, at(-60)}}}};
  EXPECT_TRUE(plan_due_reminders(tasks, memory, input({5, 0}, 1, false)).empty());
  EXPECT_FALSE(memory.notified.contains("t"));
  std::vector<Task> soon{task("t", at(1))};
  ReminderState armed{{{"t", ReminderEntry{at(1), 5, at(-60)}}}};
  EXPECT_EQ(leads_of(plan_due_reminders(soon, armed, input({5, 0}, {}, false))),
            std::vector<std::int64_t>{0});
}

TEST(DueCheckTest, ScheduleOffRemindsNothingAndForgetsEntries) {
  std::vector<Task> tasks{task("t", at(-600))};
  ReminderState memory{{{"t", ReminderEntry{at(-600), 0, at(-900)}}}};
  EXPECT_TRUE(plan_due_reminders(tasks, memory, input({}, 1)).empty());
  EXPECT_TRUE(memory.notified.empty());
}

TEST(DueCheckTest, PrunesChangesAndLeavesUnreadableDatesAlone) {
  std::vector<Task> tasks{task("done", at(60), true), task("undated", std::nullopt),
                          task("far", at(3600)), task("bad", std::string("tomorrow")),
                          task("moved", at(60))};
  ReminderState memory{{{"done", {}},
                        {"gone", {}},
                        {"undated", {}},
                        {"far", ReminderEntry{at(3600), 15, at(-10)}},
                        {"bad", ReminderEntry{std::string("x"), 15, std::nullopt}},
                        {"moved", ReminderEntry{at(30), 15, at(-10)}}}};
  auto due = plan_due_reminders(tasks, memory, input({15}));
  ASSERT_EQ(due.size(), 1u);  // the moved task starts afresh
  EXPECT_EQ(due[0].task_index, 4u);
  EXPECT_EQ(memory.notified.size(), 2u);
  EXPECT_EQ(memory.notified.at("bad").due_iso, "x");
  EXPECT_EQ(memory.notified.at("moved").due_iso, at(60));
  EXPECT_EQ(memory.notified.at("moved").last_repeat_iso, input({}).now_text);
}

TEST(DueCheckTest, SameInstantWrittenDifferentlyCountsAsAChange) {
  std::vector<Task> tasks{task("t", std::string("2027-01-15T08:00:00Z"))};
  Instant now = *parse_rfc3339("2027-01-15T07:50:00Z");
  ReminderState memory{{{"t", ReminderEntry{"2027-01-15T08:00:00+00:00", 15, std::nullopt}}}};
  EXPECT_EQ(plan_due_reminders(tasks, memory, input({15}, {}, {}, now)).size(), 1u);
}

TEST(DueCheckTest, UnreadableLastRepeatFiresAtOnce) {
  std::vector<Task> tasks{task("t", at(-600))};
  ReminderState memory{{{"t", ReminderEntry{at(-600), 0, std::string("garbage")}}}};
  EXPECT_EQ(plan_due_reminders(tasks, memory, input({15}, 30)).size(), 1u);
  EXPECT_EQ(memory.notified.at("t").last_repeat_iso, input({}).now_text);
}

TEST(InstantTest, ParsesOffsetsFractionsAndRejectsOtherText) {
  EXPECT_EQ(parse_rfc3339("1970-01-01T00:00:00Z"), (Instant{0, 0}));
  EXPECT_EQ(parse_rfc3339("1970-01-01T01:00:00.25+01:00"), (Instant{0, 250'000'000}));
  EXPECT_EQ(parse_rfc3339("2024-02-29t23:59:59-00:30"), (Instant{1709251199 + 1800, 0}));
  for (const char* bad : {"2024-02-30T00:00:00Z", "2024-01-01", "2024-01-01T00:00:00",
                          "2024-01-01T24:00:00Z", "2024-01-01T00:00:00.Z", "tomorrow"})
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  EXPECT_EQ(whole_seconds_between(Instant{10, 0}, Instant{10, 500'000'000}), 0);
  EXPECT_EQ(whole_seconds_between(Instant{10, 0}, Instant{11, 500'000'000}), -1);
}

TEST(InstantTest, LocalBodyUsesEnglishMonthsInTheLocalZone) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(format_local_due(*parse_rfc3339("2025-03-05T14:30:00Z")), "Mar 05, 2025 14:30");
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  EXPECT_EQ(format_local_due(*parse_rfc3339("2025-03-05T14:30:00Z")), "Mar 05, 2025 15:30");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quorvel::lib
