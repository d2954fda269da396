/*
 * Empties the tasks table and refills it from a list through one reused statement, with the
 * Transaction object spanning both steps. An empty list leaves an empty table.
 */
#include "database/task_replace.h"

#include "database/sqlite_statement.h"

namespace quorvel::database {

Result<void> replace_all_tasks(sqlite3* db, const std::vector<Task>& tasks,
                               const ReplacePrefixes& prefixes, std::string_view insert_sql) {
  Transaction transaction(db);
  if (auto begun = transaction.begin(prefixes.begin); !begun) return begun;
  if (auto cleared = exec(db, "DELETE FROM tasks", "failed to clear existing tasks: "); !cleared) {
    return cleared;
  }
  {
    // The inner block ends the statement's life before the commit. The caller's SQL must use the
    // nine parameters in the order bound here.
    ASSIGN_OR_RETURN(auto stmt, prepare(db, insert_sql, prefixes.insert));
    for (const Task& task : tasks) {
      sqlite3_reset(stmt.get());
      stmt.bind(1, task.id);
      stmt.bind(2, task.title);
      stmt.bind(3, task.due_date);
      stmt.bind(4, std::int64_t{task.is_completed ? 1 : 0});
      stmt.bind(5, task.completed_at);
      stmt.bind(6, task.created_at);
      stmt.bind(7, task.sort_order);
      stmt.bind(8, task.recurrence);
      stmt.bind(9, task.ink);
      if (auto ran = run_to_done(db, stmt, prefixes.insert); !ran) return ran;
    }
  }
  return transaction.commit(prefixes.commit);
}

}  // namespace quorvel::database
