// The SQL of the task statements. The benchmark's floor runs these same texts.
#pragma once

#include <string_view>

namespace quorvel::database {

// Every task in list order: open before completed, dated before undated, then by
// sort_order (open undated), creation (completed undated) or due time.
inline constexpr std::string_view kSelectAllTasks =
    "SELECT id, title, due_date, is_completed, completed_at, created_at, sort_order, recurrence, "
    "ink, priority FROM tasks ORDER BY is_completed ASC, "
    "CASE WHEN due_date IS NULL THEN 1 ELSE 0 END, "
    "CASE WHEN due_date IS NULL AND is_completed = 0 THEN sort_order "
    "WHEN due_date IS NULL THEN datetime(created_at) ELSE datetime(due_date) END, "
    "datetime(created_at) DESC";

inline constexpr std::string_view kSelectTaskById =
    "SELECT id, title, due_date, is_completed, completed_at, created_at, sort_order, recurrence, "
    "ink, priority FROM tasks WHERE id = ?1";

// A new open task; its priority is bound.
inline constexpr std::string_view kInsertNewTask =
    "INSERT INTO tasks (id, title, due_date, is_completed, completed_at, created_at, sort_order, "
    "recurrence, ink, priority) VALUES (?1, ?2, ?3, 0, NULL, ?4, ?5, ?6, ?7, ?8)";

// A task as imported: every field but the priority, which takes the column default.
inline constexpr std::string_view kInsertImportedTask =
    "INSERT INTO tasks (id, title, due_date, is_completed, completed_at, created_at, sort_order, "
    "recurrence, ink) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

// A cached task; a second one with the same id in a list updates the first.
inline constexpr std::string_view kUpsertCachedTask =
    "INSERT INTO tasks (id, title, due_date, is_completed, completed_at, created_at, sort_order, "
    "recurrence, ink) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(id) DO UPDATE SET "
    "title = excluded.title, due_date = excluded.due_date, is_completed = excluded.is_completed, "
    "completed_at = excluded.completed_at, created_at = excluded.created_at, "
    "sort_order = excluded.sort_order, recurrence = excluded.recurrence, ink = excluded.ink";

}  // namespace quorvel::database
