// "events.log": append-only diagnostic lines "<utc time> | <message>\n".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/app_paths.h"

namespace quorvel::database {

inline constexpr const char* kEventLogFileName = "events.log";

// Appends one line; every failure is ignored. Safe to call from any thread.
void append_event_log(const DataDirSource& app, std::string_view message);

// Debug form of an optional text used in log lines: None or Some("escaped").
std::string debug_optional_text(const std::optional<std::string>& text);

}  // namespace quorvel::database
