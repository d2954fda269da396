// Task queries and changes. Each operation opens its own connection, makes sure of
// the schema, runs its statements and answers the result or an error text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "database/app_paths.h"
#include "database/connection.h"
#include "database/task.h"

namespace quorvel::database {

// Every task in list order: open before completed, dated before undated, then by
// sort_order (open undated), creation (completed undated) or due time.
Result<std::vector<Task>> get_tasks(const DataDirSource& app);

Result<Task> insert_task(const DataDirSource& app, const std::string& title,
                         const std::optional<std::string>& due_date,
                         const std::optional<std::string>& recurrence,
                         const std::optional<std::string>& ink);
Result<void> delete_task(const DataDirSource& app, const std::string& id);
Result<void> clear_tasks(const DataDirSource& app);
Result<Task> update_task_title(const DataDirSource& app, const std::string& id,
                               const std::string& title);
Result<Task> update_task_due_date(const DataDirSource& app, const std::string& id,
                                  const std::optional<std::string>& due_date);
Result<Task> update_task_priority(const DataDirSource& app, const std::string& id,
                                  const std::string& priority);
Result<Task> toggle_task_completion(const DataDirSource& app, const std::string& id);
Result<Task> update_task_recurrence(const DataDirSource& app, const std::string& id,
                                    const std::string& recurrence);
Result<Task> update_task_ink(const DataDirSource& app, const std::string& id,
                             const std::optional<std::string>& ink);
Result<Task> reschedule_recurring_task(const DataDirSource& app, const std::string& id,
                                       const std::optional<std::string>& due_date);
Result<Task> duplicate_task(const DataDirSource& app, const std::string& id);
Result<void> update_task_sort_order(const DataDirSource& app, const std::vector<std::string>& ids);
// Replaces the whole table with the list, in one transaction.
Result<void> replace_cached_tasks(const DataDirSource& app, const std::vector<Task>& tasks);

// On an open connection.
Result<std::vector<Task>> fetch_all_tasks(Connection& connection);
Result<Task> fetch_task(Connection& connection, const std::string& id);

}  // namespace quorvel::database
