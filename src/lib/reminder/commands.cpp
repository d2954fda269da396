/*
 * Runs one due-task check from end to end: it reads the tasks and the reminder memory, lets
 * plan_due_reminders choose and mark what is due, delivers each choice and then saves the changed
 * memory. A reminder refers to its task by index, so the task list must stay as it is between
 * planning and delivery. Chime and notification failures are logged and passed over, while a
 * failed event emit ends the check with an error.
 */
#include "lib/reminder/commands.h"

#include <iostream>

#include "database/event_log.h"
#include "database/rfc3339.h"
#include "database/task_queries.h"
#include "lib/app_data_source.h"
#include "lib/reminder/chime.h"
#include "lib/reminder/due_check.h"
#include "lib/reminder/memory.h"

namespace quorvel::lib {

Result<std::filesystem::path> reminder_state_path(const shell::App& app) {
  return data_file_path(app, kReminderStateFileName);
}

Result<void> play_native_reminder_sound(const shell::App& app) {
  auto* chimes = app.try_state<Chimes>();
  if (!chimes) return make_error("the chime player is not set up");
  const auto* paths = app.try_state<database::AppPaths>();
  // The callback may run after this function has returned, so it shares ownership of a data source
  // built from a copy of the paths and does not refer to app.
  auto source = std::make_shared<FixedDataSource>(paths ? std::optional<database::AppPaths>(*paths)
                                                        : std::nullopt);
  return chimes->play(
      [source](std::string_view line) { database::append_event_log(*source, line); });
}

Result<std::vector<database::Task>> check_due_tasks_command(shell::App& app,
                                                            const ReminderConfig& config,
                                                            std::optional<bool> keep_overdue) {
  AppDataSource source(app);
  ASSIGN_OR_RETURN(auto tasks, database::get_tasks(source));

  ASSIGN_OR_RETURN(auto path, reminder_state_path(app));
  ASSIGN_OR_RETURN(auto memory, load_reminder_state_file(path));

  DueCheckInput input;
  input.leads = read_leads(config);
  // One clock reading feeds both forms, so the time compared and the time remembered agree.
  auto now = std::chrono::system_clock::now();
  input.now = instant_from(now);
  input.now_text = database::format_rfc3339_utc(now);
  input.repeat_minutes = read_repeat_minutes(config);
  input.keep_overdue_reminders = keep_overdue;

  auto due = plan_due_reminders(tasks, memory, input);

  std::vector<database::Task> reminded;
  bool chime_requested = false;
  for (const auto& reminder : due) {
    const database::Task& task = tasks[reminder.task_index];
    std::string body = "Due " + format_local_due(reminder.due);
    // The flag is set at the end of the first pass, so one check asks for at most one chime, even
    // when that request fails.
    if (!chime_requested) {
      if (auto chime = play_native_reminder_sound(app); !chime)
        database::append_event_log(source, "failed to queue reminder sound: " + chime.error());
    }
    if (auto shown = app.backend().show_notification({task.title, body, {}}); !shown) {
      std::string line = "failed to show notification: " + shown.error();
      database::append_event_log(source, line);
      std::cerr << "[notification] " << line << std::endl;
    }
    database::append_event_log(
        source, "reminder triggered | task_id=" + task.id +
                    " | lead=" + std::to_string(reminder.lead) +
                    " | seconds_until_due=" + std::to_string(reminder.seconds_until_due));
    // Listeners and scripts read the payload as text, with its members in this order.
    shell::Json payload = {{"body", body}, {"taskId", task.id}, {"title", task.title}};
    if (auto emitted = app.emit("reminder-triggered", payload); !emitted)
      return make_error("failed to emit reminder event: " + emitted.error());
    reminded.push_back(task);
    chime_requested = true;
  }

  // Saving comes after the loop: an emit error returns before this point and leaves the file as it
  // was.
  ASSIGN_OR_RETURN(auto saved_path, reminder_state_path(app));
  RETURN_IF_ERROR(save_reminder_state_file(saved_path, memory));
  return reminded;
}

}  // namespace quorvel::lib
