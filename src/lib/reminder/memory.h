// The reminder memory "reminder_state.json": what the due-task check has already
// reminded. Reads the current shape and the older one (task id -> due text); writes only
// the current shape.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::lib {

struct ReminderEntry {
  std::optional<std::string> due_iso;
  std::optional<std::int64_t> last_lead;
  std::optional<std::string> last_repeat_iso;
  bool operator==(const ReminderEntry&) const = default;
};

struct ReminderState {
  std::map<std::string, ReminderEntry> notified;
  bool operator==(const ReminderState&) const = default;
};

inline constexpr std::string_view kReminderStateFileName = "reminder_state.json";

// Either shape; the error is the older-shape reader's message.
Result<ReminderState> parse_reminder_state(std::string_view text);

// Pretty JSON, two-space indentation, no line break after the final brace. Fails only on
// text that is not UTF-8.
Result<std::string> serialize_reminder_state(const ReminderState& state);

// A missing file gives an empty memory.
Result<ReminderState> load_reminder_state_file(const std::filesystem::path& path);
// Replaces the whole file (temp file, then rename).
Result<void> save_reminder_state_file(const std::filesystem::path& path,
                                      const ReminderState& state);

}  // namespace quorvel::lib
