/*
 * Reads and changes rows of the tasks table through SQLite and hands back either the stored data
 * or an error text with a prefix for the operation. Edits of one field go through
 * change_and_reread, while insertion and duplication share insert_new; both end in fetch_task, so
 * the caller receives the row as the database holds it. The functions share one sort_order
 * convention for open undated tasks, sorted ascending: new tasks get negative microseconds, a
 * manual reorder writes positions from 0, and a task losing its due date gets positive
 * microseconds. These land at the top, in the middle and at the bottom.
 */
#include "database/task_queries.h"

#include <sqlite3.h>

#include <string_view>

#include "database/event_log.h"
#include "database/rfc3339.h"
#include "database/sqlite_statement.h"
#include "database/task_replace.h"
#include "database/task_row.h"
#include "database/task_sql.h"
#include "database/text_trim.h"
#include "database/uuid.h"

namespace quorvel::database {
namespace {

// One instant in two forms, so a new row's created_at and sort_order come from the same clock
// reading.
struct Now {
  std::string text;
  std::int64_t micros;
};

Now take_now() {
  const auto instant = Clock::now();
  return Now{format_rfc3339_utc(instant), unix_micros(instant)};
}

// Runs a statement with the given binds and answers the re-read task.
template <typename Bind>
Result<Task> change_and_reread(const DataDirSource& app, const std::string& id,
                               std::string_view sql, std::string_view error_prefix, Bind bind) {
  // The connection is local, so the update and the re-read use the same one. An unknown id is not
  // caught by the UPDATE, which simply matches no row; the error then comes from fetch_task, with
  // its own prefix instead of error_prefix.
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  sqlite3* db = connection.handle();
  ASSIGN_OR_RETURN(auto stmt, prepare(db, sql, error_prefix));
  // The callback must fill each parameter of sql before the statement is stepped. It runs before
  // this function returns, so callers may capture their locals by reference.
  bind(stmt);
  RETURN_IF_ERROR(run_to_done(db, stmt, error_prefix));
  return fetch_task(connection, id);
}

// Binding numbers follow ?1 to ?8 of kInsertNewTask. That text fixes is_completed to 0 and
// completed_at to NULL, so those two members of values are ignored and the new row is open.
Result<Task> insert_new(Connection& connection, const Task& values, std::string_view error_prefix) {
  sqlite3* db = connection.handle();
  ASSIGN_OR_RETURN(auto stmt, prepare(db, kInsertNewTask, error_prefix));
  stmt.bind(1, values.id);
  stmt.bind(2, values.title);
  stmt.bind(3, values.due_date);
  stmt.bind(4, values.created_at);
  stmt.bind(5, values.sort_order);
  stmt.bind(6, values.recurrence);
  stmt.bind(7, values.ink);
  stmt.bind(8, values.priority);
  RETURN_IF_ERROR(run_to_done(db, stmt, error_prefix));
  return fetch_task(connection, values.id);
}

// For SQL without parameters or a result row; nothing is bound or re-read.
Result<void> run_plain(const DataDirSource& app, const char* sql, std::string_view error_prefix) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  return exec(connection.handle(), sql, error_prefix);
}

}  // namespace

Result<std::vector<Task>> fetch_all_tasks(Connection& connection) {
  sqlite3* db = connection.handle();
  ASSIGN_OR_RETURN(auto stmt, prepare(db, kSelectAllTasks, "failed to prepare fetch statement: "));
  std::vector<Task> tasks;
  int rc;
  // The last step code is kept after the loop, because both the normal end and a failure stop it;
  // only SQLITE_DONE means that the list is complete.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    auto task = task_from_row(stmt.get());
    // One row that can't be mapped fails the whole call, and the tasks gathered so far are
    // dropped.
    if (!task) return Error{"failed to map task row: " + task.error()};
    tasks.push_back(std::move(*task));
  }
  if (rc != SQLITE_DONE) return Error{"failed to map task row: " + last_error(db)};
  return tasks;
}

Result<Task> fetch_task(Connection& connection, const std::string& id) {
  sqlite3* db = connection.handle();
  const std::string prefix = "failed to load task with id " + id + ": ";
  ASSIGN_OR_RETURN(auto stmt, prepare(db, kSelectTaskById, prefix));
  stmt.bind(1, id);
  const int rc = sqlite3_step(stmt.get());
  // A single step is enough for a lookup by id. SQLITE_DONE on that first step means no row
  // matched, which is reported as an error and not as an empty result.
  if (rc == SQLITE_DONE) return Error{prefix + "Query returned no rows"};
  if (rc != SQLITE_ROW) return Error{prefix + last_error(db)};
  auto task = task_from_row(stmt.get());
  if (!task) return Error{prefix + task.error()};
  return task;
}

Result<std::vector<Task>> get_tasks(const DataDirSource& app) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  return fetch_all_tasks(connection);
}

Result<Task> insert_task(const DataDirSource& app, const std::string& title,
                         const std::optional<std::string>& due_date,
                         const std::optional<std::string>& recurrence,
                         const std::optional<std::string>& ink) {
  // Logged before the database is opened, so the entry records the request even if the insert then
  // fails.
  append_event_log(app,
                   "create_task title=\"" + title + "\" due_date=" + debug_optional_text(due_date));
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  const Now now = take_now();
  Task values;
  values.id = new_task_id();
  values.title = title;
  values.due_date = due_date;
  values.created_at = now.text;
  // Negating the time puts newer tasks first in ascending order: one created at microsecond 1000
  // gets -1000, one at 2000 gets -2000 and sorts ahead of it. Both also precede the positions from
  // 0 upward that update_task_sort_order writes.
  values.sort_order = -now.micros;
  values.recurrence = recurrence.value_or("none");
  values.ink = ink;
  values.priority = "next";
  return insert_new(connection, values, "failed to insert task: ");
}

// Deleting an id that isn't in the table is no error, since a DELETE that matches nothing still
// runs to completion.
Result<void> delete_task(const DataDirSource& app, const std::string& id) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  sqlite3* db = connection.handle();
  ASSIGN_OR_RETURN(auto stmt,
                   prepare(db, "DELETE FROM tasks WHERE id = ?1", "failed to delete task: "));
  stmt.bind(1, id);
  return run_to_done(db, stmt, "failed to delete task: ");
}

Result<void> clear_tasks(const DataDirSource& app) {
  return run_plain(app, "DELETE FROM tasks", "failed to clear tasks: ");
}

Result<Task> update_task_title(const DataDirSource& app, const std::string& id,
                               const std::string& title) {
  // The result is a view into title, which stays alive until change_and_reread returns. A title
  // made only of white space is stored as empty text.
  const std::string_view trimmed = trim_unicode_whitespace(title);
  return change_and_reread(app, id, "UPDATE tasks SET title = ?1 WHERE id = ?2",
                           "failed to update task title: ", [&](Statement& stmt) {
                             stmt.bind(1, trimmed);
                             stmt.bind(2, id);
                           });
}

Result<Task> update_task_due_date(const DataDirSource& app, const std::string& id,
                                  const std::optional<std::string>& due_date) {
  append_event_log(
      app, "update_task_due_date id=\"" + id + "\" due_date=" + debug_optional_text(due_date));
  // ?1 is bound once and used twice, and the CASE relies on an absent due date being bound as
  // NULL. Removing the date writes the current time as a positive sort_order, which places the
  // task after those with negative keys or small positions; setting a date leaves sort_order
  // alone. Passing no date for a task that is already undated also moves it to the end.
  return change_and_reread(
      app, id,
      "UPDATE tasks SET due_date = ?1, sort_order = CASE WHEN ?1 IS NULL THEN ?2 ELSE sort_order "
      "END WHERE id = ?3",
      "failed to update task due date: ", [&](Statement& stmt) {
        stmt.bind(1, due_date);
        stmt.bind(2, unix_micros(Clock::now()));
        stmt.bind(3, id);
      });
}

Result<Task> update_task_priority(const DataDirSource& app, const std::string& id,
                                  const std::string& priority) {
  // The match is exact and case-sensitive, and other text is replaced without an error: "later" is
  // kept, while "Later" is stored as "next".
  const bool known = priority == "now" || priority == "next" || priority == "later";
  const std::string stored = known ? priority : "next";
  return change_and_reread(app, id, "UPDATE tasks SET priority = ?1 WHERE id = ?2",
                           "failed to update task priority: ", [&](Statement& stmt) {
                             stmt.bind(1, stored);
                             stmt.bind(2, id);
                           });
}

Result<Task> toggle_task_completion(const DataDirSource& app, const std::string& id) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  // The current state has to be read first because it decides the new one. An unknown id ends here
  // with the load error, before anything is written.
  auto current = fetch_task(connection, id);
  if (!current) return current;
  sqlite3* db = connection.handle();
  constexpr std::string_view kPrefix = "failed to toggle task completion: ";
  ASSIGN_OR_RETURN(
      auto stmt,
      prepare(db, "UPDATE tasks SET is_completed = ?1, completed_at = ?2 WHERE id = ?3", kPrefix));
  // Both columns change in one UPDATE, so completed_at is set exactly when the task becomes
  // completed and cleared when it is reopened.
  if (current->is_completed) {
    stmt.bind(1, std::int64_t{0});
    stmt.bind_null(2);
  } else {
    stmt.bind(1, std::int64_t{1});
    stmt.bind(2, now_rfc3339_utc());
  }
  stmt.bind(3, id);
  RETURN_IF_ERROR(run_to_done(db, stmt, kPrefix));
  return fetch_task(connection, id);
}

Result<Task> update_task_recurrence(const DataDirSource& app, const std::string& id,
                                    const std::string& recurrence) {
  // "  weekly " is stored as "weekly", and blank text becomes "none", the same value insert_task
  // uses when no recurrence is given.
  std::string_view stored = trim_unicode_whitespace(recurrence);
  if (stored.empty()) stored = "none";
  return change_and_reread(app, id, "UPDATE tasks SET recurrence = ?1 WHERE id = ?2",
                           "failed to update task recurrence: ", [&](Statement& stmt) {
                             stmt.bind(1, stored);
                             stmt.bind(2, id);
                           });
}

Result<Task> update_task_ink(const DataDirSource& app, const std::string& id,
                             const std::optional<std::string>& ink) {
  return change_and_reread(app, id, "UPDATE tasks SET ink = ?1 WHERE id = ?2",
                           "failed to update task ink: ", [&](Statement& stmt) {
                             stmt.bind(1, ink);
                             stmt.bind(2, id);
                           });
}

// Reopens the task and gives it the new date in one UPDATE, so no reader sees it open with the old
// date. The sort_order rule is that of update_task_due_date.
Result<Task> reschedule_recurring_task(const DataDirSource& app, const std::string& id,
                                       const std::optional<std::string>& due_date) {
  return change_and_reread(
      app, id,
      "UPDATE tasks SET due_date = ?1, is_completed = 0, completed_at = NULL, sort_order = CASE "
      "WHEN ?1 IS NULL THEN ?2 ELSE sort_order END WHERE id = ?3",
      "failed to reschedule recurring task: ", [&](Statement& stmt) {
        stmt.bind(1, due_date);
        stmt.bind(2, unix_micros(Clock::now()));
        stmt.bind(3, id);
      });
}

Result<Task> duplicate_task(const DataDirSource& app, const std::string& id) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  auto source = fetch_task(connection, id);
  if (!source) return source;
  const Now now = take_now();
  // The copy keeps the due date, recurrence, ink and priority of the source; only the members set
  // below differ. Copying a completed task gives an open one, because insert_new doesn't bind the
  // completion fields.
  Task values = std::move(*source);
  values.id = new_task_id();
  values.title += " (copy)";
  values.created_at = now.text;
  values.sort_order = -now.micros;
  return insert_new(connection, values, "failed to duplicate task: ");
}

// Gives each listed task its index as sort_order: ids b, a, c get 0, 1, 2. Tasks not in the list
// keep their old key, an unknown id changes nothing but still uses up its position, and an id
// listed twice ends with the later one.
Result<void> update_task_sort_order(const DataDirSource& app, const std::vector<std::string>& ids) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  sqlite3* db = connection.handle();
  constexpr std::string_view kPrefix = "failed to update sort order: ";
  // One transaction: a failure part-way leaves every key as it was.
  Transaction transaction(db);
  if (auto begun = transaction.begin(kPrefix); !begun) return begun;
  ASSIGN_OR_RETURN(auto stmt,
                   prepare(db, "UPDATE tasks SET sort_order = ?1 WHERE id = ?2", kPrefix));
  for (std::size_t position = 0; position < ids.size(); ++position) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset. On the first
    // pass the reset has no effect.
    sqlite3_reset(stmt.get());
    stmt.bind(1, static_cast<std::int64_t>(position));
    stmt.bind(2, ids[position]);
    if (auto ran = run_to_done(db, stmt, kPrefix); !ran) return ran;
  }
  // Lets go of the update statement before COMMIT runs.
  stmt = Statement();
  return transaction.commit(kPrefix);
}

Result<void> replace_cached_tasks(const DataDirSource& app, const std::vector<Task>& tasks) {
  ASSIGN_OR_RETURN(auto connection, open_with_schema(app));
  // The prefixes cover begin, insert and commit; clearing the table has its own text inside
  // replace_all_tasks. With the upsert, an id that appears twice in the list leaves one row
  // holding the later values.
  return replace_all_tasks(
      connection.handle(), tasks,
      ReplacePrefixes{"failed to start cache sync transaction: ", "failed to upsert cached task: ",
                      "failed to commit cached tasks: "},
      kUpsertCachedTask);
}

}  // namespace quorvel::database
