// The reminder engine's commands: the due-task check with its deliveries (chime,
// notification, diagnostic line, "reminder-triggered"), the chime request and the two
// configuration setters.
#pragma once

#include <optional>
#include <vector>

#include "common/result.h"
#include "database/task.h"
#include "lib/reminder/config.h"
#include "shell/app.h"

namespace quorvel::lib {

// "reminder_state.json" in the managed data directory, or "application paths unavailable".
Result<std::filesystem::path> reminder_state_path(const shell::App& app);

Result<std::vector<database::Task>> check_due_tasks_command(shell::App& app,
                                                            const ReminderConfig& config,
                                                            std::optional<bool> keep_overdue);

// Starts the chime and returns at once; its lines go to "events.log".
Result<void> play_native_reminder_sound(const shell::App& app);

}  // namespace quorvel::lib
