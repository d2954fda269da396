#include "database/task_row.h"

#include <string>
#include <string_view>

#include "database/utf8.h"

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

Error column_type_error(sqlite3_stmt* stmt, int index, int type) {
  return Error{std::string("Invalid column type ") + storage_class_name(type) + " at index: " +
               std::to_string(index) + ", name: " + sqlite3_column_name(stmt, index)};
}

// Reads a TEXT column; NULL is allowed only where `optional` is set.
Result<std::optional<std::string>> read_text(sqlite3_stmt* stmt, TaskField field, bool optional) {
  const int index = static_cast<int>(field);
  const int type = sqlite3_column_type(stmt, index);
  if (type == SQLITE_NULL && optional) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return column_type_error(stmt, index, type);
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
    auto value = read_text(stmt, field, false);
    if (!value) return std::move(value).take_error();
    out = std::move(**value);
    return {};
  };
  auto optional_into = [&](TaskField field, std::optional<std::string>& out) -> Result<void> {
    auto value = read_text(stmt, field, true);
    if (!value) return std::move(value).take_error();
    out = std::move(*value);
    return {};
  };

  using F = TaskField;
  if (auto r = text_into(F::kId, task.id); !r) return std::move(r).take_error();
  if (auto r = text_into(F::kTitle, task.title); !r) return std::move(r).take_error();
  if (auto r = optional_into(F::kDueDate, task.due_date); !r) return std::move(r).take_error();
  auto completed = read_integer(stmt, F::kIsCompleted);
  if (!completed) return std::move(completed).take_error();
  task.is_completed = *completed != 0;
  if (auto r = optional_into(F::kCompletedAt, task.completed_at); !r)
    return std::move(r).take_error();
  if (auto r = text_into(F::kCreatedAt, task.created_at); !r) return std::move(r).take_error();
  auto sort_order = read_integer(stmt, F::kSortOrder);
  if (!sort_order) return std::move(sort_order).take_error();
  task.sort_order = *sort_order;
  if (auto r = text_into(F::kRecurrence, task.recurrence); !r) return std::move(r).take_error();
  if (auto r = optional_into(F::kInk, task.ink); !r) return std::move(r).take_error();
  std::optional<std::string> priority;
  if (auto r = optional_into(F::kPriority, priority); !r) return std::move(r).take_error();
  task.priority = priority ? std::move(*priority) : std::string("next");
  return task;
}

}  // namespace quorvel::database
