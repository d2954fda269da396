// The one record of the task store: a row of `tasks`, an element of "tasks.json"
// and the value the task commands answer with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::database {

// Fields in this order; it is also the JSON key order and the table's column order.
struct Task {
  std::string id;
  std::string title;
  std::optional<std::string> due_date;
  bool is_completed = false;
  std::optional<std::string> completed_at;
  std::string created_at;
  std::int64_t sort_order = 0;
  std::string recurrence = "none";
  std::optional<std::string> ink;
  std::string priority = "next";

  bool operator==(const Task&) const = default;
};

// The fields by position: index of the select's column and of the JSON array form.
enum class TaskField {
  kId,
  kTitle,
  kDueDate,
  kIsCompleted,
  kCompletedAt,
  kCreatedAt,
  kSortOrder,
  kRecurrence,
  kInk,
  kPriority,
};

inline constexpr int kTaskFieldCount = static_cast<int>(TaskField::kPriority) + 1;

// The fields' names: JSON keys and column names.
inline constexpr const char* kTaskFieldNames[kTaskFieldCount] = {
    "id",         "title",      "due_date",   "is_completed", "completed_at",
    "created_at", "sort_order", "recurrence", "ink",          "priority"};

}  // namespace quorvel::database
