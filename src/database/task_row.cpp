/*
 * Turns the current row of a stepped statement into a Task, checking storage classes strictly
 * instead of letting SQLite convert values. task_from_row goes through the fields in order and
 * stops at the first that fails, so a partly filled Task is never returned. TaskField values serve
 * directly as column indexes, so the enum and the column order of the select must change together.
 */
#include "database/task_row.h"

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace quorvel::database {
namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// An integer in the second column, title, reads "Invalid column type Integer at index: 1, name:
// title".
Error column_type_error(sqlite3_stmt* stmt, int index, int type) {
  return Error{std::string("Invalid column type ") + storage_class_name(type) + " at index: " +
               std::to_string(index) + ", name: " + sqlite3_column_name(stmt, index)};
}

// Reads a TEXT column; NULL is allowed only where `optional` is set.
Result<std::optional<std::string>> read_text(sqlite3_stmt* stmt, TaskField field, bool optional) {
  const int index = static_cast<int>(field);
  // The type is asked for before the value is read, since SQLite leaves it undefined after a
  // conversion.
  const int type = sqlite3_column_type(stmt, index);
  if (type == SQLITE_NULL && optional) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return column_type_error(stmt, index, type);
  // Text is fetched before its byte count, so the count refers to the UTF-8 form. Taking the
  // length from SQLite also keeps embedded NUL characters.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, index));
  std::string_view text(data != nullptr ? data : "", size);
  if (!is_valid_utf8(text)) {
    return Error{std::string("Invalid UTF-8 text in column ") + sqlite3_column_name(stmt, index)};
  }
  return std::optional<std::string>(std::in_place, text);
}

Result<std::int64_t> read_integer(sqlite3_stmt* stmt, TaskField field) {
  const int index = static_cast<int>(field);
  const int type = sqlite3_column_type(stmt, index);
  if (type != SQLITE_INTEGER) return column_type_error(stmt, index, type);
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt, index));
}

}  // namespace

Result<Task> task_from_row(sqlite3_stmt* stmt) {
  Task task;
  auto text_into = [&](TaskField field, std::string& out) -> Result<void> {
    ASSIGN_OR_RETURN(std::optional<std::string> value, read_text(stmt, field, false));
    // read_text has already refused NULL here, so the fallback only serves to unwrap the optional.
    out = std::move(value).value_or(std::string());
    return {};
  };
  auto optional_into = [&](TaskField field, std::optional<std::string>& out) -> Result<void> {
    ASSIGN_OR_RETURN(out, read_text(stmt, field, true));
    return {};
  };

  using F = TaskField;
  RETURN_IF_ERROR(text_into(F::kId, task.id));
  RETURN_IF_ERROR(text_into(F::kTitle, task.title));
  RETURN_IF_ERROR(optional_into(F::kDueDate, task.due_date));
  ASSIGN_OR_RETURN(auto completed, read_integer(stmt, F::kIsCompleted));
  // Any nonzero integer counts as completed, not just 1.
  task.is_completed = completed != 0;
  RETURN_IF_ERROR(optional_into(F::kCompletedAt, task.completed_at));
  RETURN_IF_ERROR(text_into(F::kCreatedAt, task.created_at));
  ASSIGN_OR_RETURN(auto sort_order, read_integer(stmt, F::kSortOrder));
  task.sort_order = sort_order;
  RETURN_IF_ERROR(text_into(F::kRecurrence, task.recurrence));
  RETURN_IF_ERROR(optional_into(F::kInk, task.ink));
  std::optional<std::string> priority;
  RETURN_IF_ERROR(optional_into(F::kPriority, priority));
  task.priority = priority ? std::move(*priority) : std::string("next");
  return task;
}

}  // namespace quorvel::database
