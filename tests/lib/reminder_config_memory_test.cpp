/*
 * Pins down the reminder settings and the text format of the reminder memory, mostly with tables
 * of input and expected result. The settings hold a lead list and a repeat interval under separate
 * locks, and the tests change one while checking that the other stays put. The memory tests cover
 * parsing of the current and older shapes, the exact text written, a round trip between the two,
 * and loading and saving when the path is missing, unreadable or a folder.
 */
#include <gtest/gtest.h>

#include "lib/reminder/config.h"
#include "lib/reminder/memory.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::lib {
namespace {

TEST(ReminderConfigTest, SchedulesMapToTheirLeadLists) {
  using Leads = std::vector<std::int64_t>;
  // Names match exactly. A different case, a blank at either end or an empty name is not an error
  // but falls back to the single 15-minute lead, as "OFF" does.
  const std::vector<std::pair<std::string, Leads>> cases = {
      {"off", {}},      {"tight", {5, 0}}, {"focused", {10, 5, 0}}, {"full", {15, 10, 5, 0}},
      {"single", {15}}, {"", {15}},        {"OFF", {15}},           {" full", {15}},
      {"full ", {15}},
  };
  auto config = default_reminder_config();
  EXPECT_EQ(read_leads(config), Leads{15});
  for (const auto& [schedule, leads] : cases) {
    // The same config is reused, so each case must also replace the list left by the one before
    // it: after "full", "single" leaves just {15}.
    ASSERT_TRUE(set_reminder_schedule(config, schedule).ok());
    EXPECT_EQ(read_leads(config), leads) << schedule;
  }
  // None of the schedule changes touched the repeat interval.
  EXPECT_EQ(read_repeat_minutes(config), std::nullopt);
}

TEST(ReminderConfigTest, RepeatIntervalIsClampedAndNonPositiveTurnsItOff) {
  // Values from 1 to 30 are kept and larger ones are cut to 30, so 31 and INT64_MAX both store 30.
  // Zero, negative numbers and no value switch repeating off, which is not treated as an error.
  const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> cases = {
      {std::nullopt, std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
      {1, 1},
      {30, 30},
      {31, 30},
      {INT64_MAX, 30},
      {INT64_MIN, std::nullopt},
  };
  auto config = default_reminder_config();
  // Sets leads that differ from the default {15}, so that the last check would notice if an
  // interval change reset them.
  ASSERT_TRUE(set_reminder_schedule(config, "tight").ok());
  for (const auto& [minutes, stored] : cases) {
    ASSERT_TRUE(set_reminder_repeat_interval(config, minutes).ok());
    EXPECT_EQ(read_repeat_minutes(config), stored);
  }
  EXPECT_EQ(read_leads(config), (std::vector<std::int64_t>{5, 0}));
}

TEST(ReminderConfigTest, PoisonedLocksReadDefaultsAndRefuseChanges) {
  auto config = default_reminder_config();
  // Both settings are moved away from their defaults first. The reads after poisoning then show
  // that the stored values are ignored: 15 instead of an empty list, and no interval instead of 5.
  ASSERT_TRUE(set_reminder_schedule(config, "off").ok());
  ASSERT_TRUE(set_reminder_repeat_interval(config, 5).ok());
  config.lead_minutes.poison();
  config.repeat_minutes.poison();
  EXPECT_EQ(read_leads(config), std::vector<std::int64_t>{15});
  EXPECT_EQ(read_repeat_minutes(config), std::nullopt);
  // Reading falls back quietly, but a change reports an error, and each setting names its own
  // lock.
  EXPECT_EQ(set_reminder_schedule(config, "full").error(), "failed to lock reminder schedule");
  EXPECT_EQ(set_reminder_repeat_interval(config, 3).error(),
            "failed to lock reminder repeat interval");
}

TEST(ReminderConfigTest, AnExceptionUnderTheLockPoisonsIt) {
  auto config = default_reminder_config();
  try {
    // The guard is destroyed while the exception unwinds, and that marks the lock as poisoned. The
    // catch block does not undo it, so the later change is refused.
    auto guard = config.lead_minutes.lock();
    throw std::runtime_error("fault");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(set_reminder_schedule(config, "full").error(), "failed to lock reminder schedule");
}

struct ParseCase {
  std::string text;
  std::optional<ReminderState> expected;  // none: fails
  // Searched for anywhere in the message, and looked at only when a failure is expected.
  std::string error_part = {};
};

TEST(ReminderMemoryTest, ReadsBothShapesAndRefusesTheRest) {
  // An older entry is a bare date string. It becomes the due date, with no lead and no repeat
  // time.
  ReminderEntry legacy{"2024-05-01T10:00:00Z", std::nullopt, std::nullopt};
  ReminderEntry full{"d", 5, "t"};
  // Structs may also come as arrays, read by position: ["d", 5, "t"] equals the object with all
  // three fields, while a fourth element is refused. Missing or null entry fields become empty and
  // unknown members are skipped. A repeated task id is accepted and the later entry stands, but a
  // repeated "notified" is an error, and so is a null one.
  const std::vector<ParseCase> cases = {
      {"{}", ReminderState{}},
      {"[]", ReminderState{}},
      {" \n{\"notified\": {}}\n", ReminderState{}},
      {R"({"other": [1, {"x": null}], "notified": {}})", ReminderState{}},
      {R"({"notified": {"a": "2024-05-01T10:00:00Z"}})", ReminderState{{{"a", legacy}}}},
      {R"(["{}"])", std::nullopt, "invalid type: string"},
      {R"({"notified": {"a": {}}})", ReminderState{{{"a", ReminderEntry{}}}}},
      {R"({"notified": {"a": {"due_iso": null, "last_lead": null, "last_repeat_iso": null}}})",
       ReminderState{{{"a", ReminderEntry{}}}}},
      {R"({"notified": {"a": ["d", 5, "t"]}})", ReminderState{{{"a", full}}}},
      {R"([{"a": {"due_iso": "d", "last_lead": 5, "last_repeat_iso": "t", "x": 1}}])",
       ReminderState{{{"a", full}}}},
      {R"({"notified": {"a": {"due_iso": "x"}, "a": {"due_iso": "d", "last_lead": 5, "last_repeat_iso": "t"}}})",
       ReminderState{{{"a", full}}}},
      {"", std::nullopt, "EOF while parsing a value at line 1 column 0"},
      {R"({"notified": {"a": {"last_lead": 5.5}}})", std::nullopt,
       "invalid type: map, expected a string"},
      {R"({"notified": {"a": {"last_lead": "5"}}})", std::nullopt,
       "invalid type: map, expected a string"},
      {R"({"notified": {}, "notified": {}})", std::nullopt, "duplicate field `notified` at line 1"},
      {"null", std::nullopt, "invalid type: null, expected struct LegacyReminderState at line"},
      {"5", std::nullopt, "expected struct LegacyReminderState"},
      {"\"x\"", std::nullopt, "expected struct LegacyReminderState"},
      {"true", std::nullopt, "expected struct LegacyReminderState"},
      {"{} {}", std::nullopt, "trailing characters"},
      {"\xEF\xBB\xBF{}", std::nullopt, "expected value"},
      {R"({"notified": null})", std::nullopt, "invalid type: null"},
      {R"({"notified": {"a": ["d", 5, "t", 1]}})", std::nullopt, "invalid type: sequence"},
      // Nesting: unknown members are skipped at any depth the reader allows; deeper text
      // is refused without overflowing the stack.
      {"{\"other\": " + std::string(100, '[') + std::string(100, ']') + ", \"notified\": {}}",
       ReminderState{}},
      {"{\"other\": " + std::string(100000, '[') + std::string(100000, ']') + "}", std::nullopt,
       "recursion limit exceeded at line 1 column "},
      {std::string(100000, '['), std::nullopt, "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_reminder_state(c.text);
    if (c.expected) {
      // ASSERT keeps the next line from reading the value of a failed result.
      ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
      EXPECT_EQ(*parsed, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_NE(parsed.error().find(c.error_part), std::string::npos)
          << c.text << ": " << parsed.error();
    }
  }
}

TEST(ReminderMemoryTest, WritesTheCurrentShapeInItsFixedLayout) {
  EXPECT_EQ(*serialize_reminder_state({}), "{\n  \"notified\": {}\n}");
  // Twenty bytes leaves no room for a trailing line feed.
  EXPECT_EQ(serialize_reminder_state({})->size(), 20u);
  ReminderState state{{{"a\"b", ReminderEntry{"d\n\x01", -3, std::nullopt}}, {"c", {}}}};
  EXPECT_EQ(*serialize_reminder_state(state),
            "{\n  \"notified\": {\n    \"a\\\"b\": {\n      \"due_iso\": \"d\\n\\u0001\",\n"
            "      \"last_lead\": -3,\n      \"last_repeat_iso\": null\n    },\n"
            "    \"c\": {\n      \"due_iso\": null,\n      \"last_lead\": null,\n"
            "      \"last_repeat_iso\": null\n    }\n  }\n}");
  EXPECT_EQ(*parse_reminder_state(*serialize_reminder_state(state)), state);
}

TEST(ReminderMemoryTest, FileRulesForMissingUnreadableAndFolders) {
  // Inside quorvel::lib this name finds quorvel::testing, the fixture's helpers, and not the
  // GoogleTest namespace.
  auto dir = testing::make_temp_dir();
  auto path = dir / "reminder_state.json";
  // A missing file counts as an empty memory and not as a failure, which is what a first run
  // needs.
  auto empty = load_reminder_state_file(path);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->notified.empty());
  // The bytes 0xFF and 0xFE do not occur in valid UTF-8, so reading fails before any parsing.
  testing::write_file(path, "\xff\xfe");
  EXPECT_EQ(load_reminder_state_file(path).error(),
            "failed to read reminder state: stream did not contain valid UTF-8");
  std::filesystem::remove(path);
  // A folder at the path can be neither read nor written as a file. Only the start of each message
  // is compared, as the rest may vary with the system.
  std::filesystem::create_directory(path);
  EXPECT_TRUE(
      load_reminder_state_file(path).error().starts_with("failed to read reminder state: "));
  EXPECT_TRUE(
      save_reminder_state_file(path, {}).error().starts_with("failed to write reminder state: "));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::lib
