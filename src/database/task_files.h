// "tasks.json" export and import, and the dated user-data export.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "database/app_paths.h"
#include "database/task.h"

namespace quorvel::database {

inline constexpr const char* kTasksFileName = "tasks.json";
// User-data exports are named "quorvel-export-<UTC %Y-%m-%d>.json".
inline constexpr std::string_view kUserDataExportPrefix = "quorvel-export-";

// Writes every task, pretty, to "tasks.json" in the data directory; answers its path.
Result<std::filesystem::path> export_tasks(const DataDirSource& app);

// Replaces the whole table with "tasks.json" in one transaction; answers the new list.
Result<std::vector<Task>> import_tasks(const DataDirSource& app);

// Writes the snapshot, pretty with keys in byte order, to
// "quorvel-export-<UTC %Y-%m-%d>.json" in the managed data directory; answers the path. A
// snapshot nested deeper than kMaxWrittenJsonDepth is refused.
Result<std::string> export_user_data_command(const DataDirSource& app,
                                             const nlohmann::json& snapshot);

}  // namespace quorvel::database
