// Bodies of the commands that reach the task store: they pick between alternative keys,
// normalise the ink and the metadata, and pass the store's answer on unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "database/app_paths.h"
#include "database/metrics.h"
#include "database/task.h"
#include "shell/json.h"

namespace quorvel::lib {

Result<database::Task> create_task_command(const database::DataDirSource& app,
                                           const std::string& title,
                                           const std::optional<std::string>& due_date,
                                           const std::optional<std::string>& recurrence,
                                           const std::optional<std::string>& recurrence_pattern,
                                           const std::optional<std::string>& ink,
                                           const std::optional<std::string>& ink_id);

Result<database::Task> update_task_ink_command(const database::DataDirSource& app,
                                               const std::string& id,
                                               const std::optional<std::string>& ink,
                                               const std::optional<std::string>& ink_id);

Result<void> log_metric_event_command(const database::DataDirSource& app, const std::string& kind,
                                      const std::optional<shell::Json>& metadata);

// The path of "tasks.json" as text.
Result<std::string> export_tasks_command(const database::DataDirSource& app);

// A path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace quorvel::lib
