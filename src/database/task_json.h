// JSON forms of Task: the compact and pretty writers (byte-exact layouts) and the
// readers of the object form {"id": ...} and the array form ["id", "title", ...].
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "database/task.h"

namespace quorvel::database {

// Compact layout: no white space, all ten keys in field order, null for absent fields.
// Use these strings as the JSON of a task; nlohmann::json objects would reorder the keys.
std::string serialize_task(const Task& task);
std::string serialize_tasks(const std::vector<Task>& tasks);

// Pretty layout of "tasks.json": two spaces per level, "[]" for an empty list,
// no trailing newline.
std::string serialize_task_pretty(const Task& task);
std::string serialize_tasks_pretty(const std::vector<Task>& tasks);

// The object form as a value, members in the writers' order (for answers built as values).
nlohmann::ordered_json task_to_value(const Task& task);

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
