// Mapping of one row of the task select (columns in Task field order) to a Task.
#pragma once

#include <sqlite3.h>

#include "common/result.h"
#include "database/task.h"

namespace quorvel::database {

// Fails on a value of another storage class (e.g. an integer in `title`) or text
// that is not UTF-8. `priority` NULL reads as "next".
Result<Task> task_from_row(sqlite3_stmt* stmt);

}  // namespace quorvel::database
