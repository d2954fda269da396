// JSON forms of Task: the value written (compact for the page, pretty for "tasks.json") and the
// readers of the object form {"id": ...} and the array form ["id", "title", ...].
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "database/task.h"

namespace quorvel::database {

// The object form as a value, members in field order, null for absent fields: the task
// answers (the page reads them compact) and the elements of "tasks.json".
nlohmann::ordered_json task_to_value(const Task& task);
nlohmann::ordered_json tasks_to_value(const std::vector<Task>& tasks);

// The text of "tasks.json": the list in the two-space layout, "[]" when empty, no trailing
// newline. Fails only on text that is not UTF-8.
Result<std::string> serialize_tasks_pretty(const std::vector<Task>& tasks);

// Readers from a parsed value (command arguments). Errors are the bare message, e.g.
// "missing field `id`" or "invalid type: null, expected a string".
Result<Task> task_from_value_object(const nlohmann::json& value);
Result<Task> task_from_value_array(const nlohmann::json& value);
// Either form; any other kind of value is "invalid type: ..., expected struct Task".
Result<Task> task_from_value(const nlohmann::json& value);
// An array whose elements are tasks in either form; fails whole on the first bad one.
Result<std::vector<Task>> tasks_from_value(const nlohmann::json& value);

// Readers from JSON text; every error ends in " at line L column C".
// Duplicate keys are reported as "duplicate field `<key>`".
Result<Task> task_from_json(std::string_view text);
Result<std::vector<Task>> tasks_from_json(std::string_view text);

}  // namespace quorvel::database
