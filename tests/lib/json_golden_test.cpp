// The files the reminders and quick capture keep ("reminder_state.json", "quick-capture.json")
// compared byte for byte with the texts kept in golden/: the reminder check rewrites its file
// only when the text changes, and older builds read these layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "lib/quick_capture/state.h"
#include "lib/reminder/memory.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::lib {
namespace {

using namespace std::string_literals;

std::string golden(const std::string& name) {
  return testing::read_file(std::filesystem::path(QUORVEL_GOLDEN_DIR) / name);
}

void expect_golden(const char* file, const Result<std::string>& text) {
  const std::string expected = golden(file);
  ASSERT_FALSE(expected.empty()) << "missing golden file " << file;
  ASSERT_TRUE(text.ok()) << file << ": " << text.error();
  EXPECT_EQ(*text, expected) << file;
}

ReminderState edge_memory() {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  ReminderState state;
  state.notified[""] = {"", 0, ""};
  state.notified["6f1c2b9e-0d1a-4c4e-9b7a-2f8e5d3c1a00"] = {"2025-03-01T09:00:00.000Z", 15,
                                                            "2025-03-01T08:50:00+00:00"};
  state.notified["q\"b\\s/\n\t\x01\x1f\x7f\0"s] = {"d\r\b\f", kMin, std::nullopt};
  state.notified["caf\u00e9 \u2603 \U0001F600 \u2028"] = {std::nullopt, kMax, "\u4e2d"};
  state.notified["nulls"] = {};
  return state;
}

TEST(JsonGolden, ReminderMemory) {
  expect_golden("reminder-state.json", serialize_reminder_state(edge_memory()));
  expect_golden("reminder-state-empty.json", serialize_reminder_state({}));
}

TEST(JsonGolden, QuickCaptureChoice) {
  const auto dir = testing::make_temp_dir();
  const auto path = dir / "quick-capture.json";
  for (const bool enabled : {true, false}) {
    ASSERT_TRUE(persist_quick_capture_settings(path, enabled).ok());
    expect_golden(enabled ? "quick-capture-on.json" : "quick-capture-off.json",
                  testing::read_file(path));
  }
  std::filesystem::remove_all(dir);
}

// No memory holds such text (the file and the task rows are checked when read). Handed one,
// the writer refuses it and the file stays as it was.
TEST(JsonGolden, ReminderTextThatIsNotUtf8IsAnError) {
  const auto dir = testing::make_temp_dir();
  const auto path = dir / "reminder_state.json";
  ASSERT_TRUE(save_reminder_state_file(path, {}).ok());
  for (const ReminderState& bad : {ReminderState{{{"a\xff", {}}}},
                                   ReminderState{{{"a", {"\xc3", std::nullopt, std::nullopt}}}}}) {
    EXPECT_FALSE(serialize_reminder_state(bad).ok());
    auto saved = save_reminder_state_file(path, bad);
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().starts_with("failed to serialize reminder state: ")) << saved.error();
    EXPECT_NE(saved.error().find("UTF-8"), std::string::npos) << saved.error();
    EXPECT_EQ(testing::read_file(path), "{\n  \"notified\": {}\n}");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::lib
