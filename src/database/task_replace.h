// Replacing the whole task table with a list, in one transaction: on any failure the
// table is left exactly as it was.
#pragma once

#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "common/result.h"
#include "database/task.h"

namespace quorvel::database {

struct ReplacePrefixes {
  std::string_view begin;
  std::string_view insert;
  std::string_view commit;
};

// Runs BEGIN DEFERRED, DELETE FROM tasks, one `insert_sql` per task (binding id, title,
// due_date, is_completed, completed_at, created_at, sort_order, recurrence, ink as ?1..?9)
// and COMMIT.
Result<void> replace_all_tasks(sqlite3* db, const std::vector<Task>& tasks,
                               const ReplacePrefixes& prefixes, std::string_view insert_sql);

}  // namespace quorvel::database
