/*
 * Maps the page's command names to native bodies and turns the outcome of a body into one reply. A
 * call goes from invoke_handler through a name index into a static table of names and bodies. The
 * body reads its arguments through ArgReader, calls the store, window, reminder or quick-capture
 * code, and wraps the outcome as JSON, mostly with an answer overload. Errors travel as Result
 * values, so the first failed step ends the body and its message becomes the rejection. Table and
 * index are built once, on first use, and stay unaltered, which the pointers in the index depend
 * on.
 */
#include "lib/commands/invoke_handler.h"

#include <functional>
#include <unordered_map>

#include "database/event_log.h"
#include "database/metrics.h"
#include "database/task_files.h"
#include "database/task_json.h"
#include "database/task_queries.h"
#include "lib/app_data_source.h"
#include "lib/commands/args.h"
#include "lib/commands/task_commands.h"
#include "lib/commands/window_commands.h"
#include "lib/quick_capture/shortcut.h"
#include "lib/quick_capture/state.h"
#include "lib/reminder/commands.h"
#include "lib/reminder/config.h"

namespace quorvel::lib {
namespace {

using shell::Json;
using Body = std::function<Result<Json>(shell::App&, const shell::Invocation&)>;

// Answer forms.
Result<Json> answer(Result<void> result) {
  // Success without a value still needs a JSON answer, so it becomes null, the same value that
  // bodies without a Result return by hand.
  RETURN_IF_ERROR(std::move(result));
  return Json(nullptr);
}
// The overload follows from the result type of the called function, so a table row needs no
// conversion of its own. An error is passed through before any conversion runs.
Result<Json> answer(Result<database::Task> result) {
  ASSIGN_OR_RETURN(const auto task, std::move(result));
  return database::task_to_value(task);
}
Result<Json> answer(Result<std::vector<database::Task>> result) {
  ASSIGN_OR_RETURN(const auto tasks, std::move(result));
  return database::tasks_to_value(tasks);
}
Result<Json> answer(Result<std::string> result) {
  ASSIGN_OR_RETURN(auto text, std::move(result));
  return Json(std::move(text));
}
Result<Json> answer(Result<bool> result) {
  // The test is on the Result, not on the bool inside it: a false value resolves the call with
  // JSON false and is no rejection.
  ASSIGN_OR_RETURN(const bool value, std::move(result));
  return Json(value);
}

// A value the bridge can write as JSON text, or the JSON writer's message.
Result<Json> writable(Json value) {
  // Writes the text once and throws it away, because the JSON writer raises an exception for a
  // string that is not valid UTF-8. Found here, that becomes an ordinary rejection; the reply
  // itself is sent after the handler's try block has ended, where nothing would catch it.
  try {
    (void)value.dump();
  } catch (const Json::exception& error) {
    return make_error(error.what());
  }
  return value;
}

// Fetches a shared object of type T. The lookup gets only the key and the command name, not the
// call's arguments, so the object comes from the app and not from the page. Bodies borrow it
// through a pointer to const and must not delete it.
template <typename T>
Result<const T*> managed(shell::App& app, std::string_view key, const shell::Invocation& call) {
  ASSIGN_OR_RETURN(auto found, app.state_for<T>(key, call.command));
  return static_cast<const T*>(found);
}

// An `id`-only task command.
Body id_command(Result<database::Task> (*op)(const database::DataDirSource&, const std::string&)) {
  // Captures op by value, since the parameter is gone by the time the stored body runs. The
  // AppDataSource is a temporary that lasts only to the end of its statement, so op must not keep
  // a reference to it.
  return [op](shell::App& app, const shell::Invocation& call) -> Result<Json> {
    ArgReader args(call);
    ASSIGN_OR_RETURN(auto id, args.text("id"));
    return answer(op(AppDataSource(app), id));
  };
}

// An `id` plus one text task command.
Body id_text_command(Result<database::Task> (*op)(const database::DataDirSource&,
                                                  const std::string&, const std::string&),
                     const char* key) {
  // key is kept as a bare pointer, so it must refer to text that outlives the table; the rows pass
  // string literals. With the key "title", id is read first, so a call that lacks both is rejected
  // for id.
  return [op, key](shell::App& app, const shell::Invocation& call) -> Result<Json> {
    ArgReader args(call);
    ASSIGN_OR_RETURN(auto id, args.text("id"));
    ASSIGN_OR_RETURN(auto value, args.text(key));
    return answer(op(AppDataSource(app), id, value));
  };
}

// An `id` plus the optional `dueDate`.
Body id_due_command(Result<database::Task> (*op)(const database::DataDirSource&, const std::string&,
                                                 const std::optional<std::string>&)) {
  // A missing dueDate is no error here: op receives an empty optional and decides what that means
  // for the task.
  return [op](shell::App& app, const shell::Invocation& call) -> Result<Json> {
    ArgReader args(call);
    ASSIGN_OR_RETURN(auto id, args.text("id"));
    ASSIGN_OR_RETURN(auto due, args.optional_text("dueDate"));
    return answer(op(AppDataSource(app), id, due));
  };
}

// One row of the table. The name is only a view, so it must refer to text with static lifetime, as
// the literals in the rows do.
struct Command {
  std::string_view name;
  Body body;
};

// Const once built, so the rows keep their addresses and command_index can point at them. A new
// command needs only a row here, as lookup and command_names both read this table. Keep names
// unique: the index holds on to the first row of a name and ignores later ones, while
// command_names would list both.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = {
      {"log_debug_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto message, ArgReader(call).text("message"));
         // Whatever the append may return is not passed on; the page gets null once the message
         // has been handed over.
         database::append_event_log(AppDataSource(app), message);
         return Json(nullptr);
       }},
      {"get_tasks",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(database::get_tasks(AppDataSource(app)));
       }},
      {"create_task_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         // Both spellings of a value, such as recurrence and recurrencePattern, are read here and
         // create_task_command picks between them. A recurrencePattern of the wrong kind therefore
         // rejects the call even when a good recurrence is present.
         ArgReader args(call);
         ASSIGN_OR_RETURN(auto title, args.text("title"));
         ASSIGN_OR_RETURN(auto due, args.optional_text("dueDate"));
         ASSIGN_OR_RETURN(auto recurrence, args.optional_text("recurrence"));
         ASSIGN_OR_RETURN(auto pattern, args.optional_text("recurrencePattern"));
         ASSIGN_OR_RETURN(auto ink, args.optional_text("ink"));
         ASSIGN_OR_RETURN(auto ink_id, args.optional_text("inkId"));
         return answer(
             create_task_command(AppDataSource(app), title, due, recurrence, pattern, ink, ink_id));
       }},
      {"toggle_task_completion_command", id_command(database::toggle_task_completion)},
      {"update_task_title_command", id_text_command(database::update_task_title, "title")},
      {"update_task_recurrence_command",
       id_text_command(database::update_task_recurrence, "recurrence")},
      {"update_task_ink_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ArgReader args(call);
         ASSIGN_OR_RETURN(auto id, args.text("id"));
         ASSIGN_OR_RETURN(auto ink, args.optional_text("ink"));
         ASSIGN_OR_RETURN(auto ink_id, args.optional_text("inkId"));
         return answer(update_task_ink_command(AppDataSource(app), id, ink, ink_id));
       }},
      {"update_task_priority_command", id_text_command(database::update_task_priority, "priority")},
      {"delete_task_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto id, ArgReader(call).text("id"));
         return answer(database::delete_task(AppDataSource(app), id));
       }},
      {"update_task_due_date_command", id_due_command(database::update_task_due_date)},
      {"reschedule_recurring_task_command", id_due_command(database::reschedule_recurring_task)},
      {"duplicate_task_command", id_command(database::duplicate_task)},
      {"clear_tasks_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(database::clear_tasks(AppDataSource(app)));
       }},
      {"replace_task_cache_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         // The whole list is converted before the store is called, so a list that cannot be read
         // leaves the cache as it was.
         ASSIGN_OR_RETURN(auto tasks, ArgReader(call).task_list("tasks"));
         return answer(database::replace_cached_tasks(AppDataSource(app), tasks));
       }},
      {"export_tasks_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(export_tasks_command(AppDataSource(app)));
       }},
      {"export_user_data_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto snapshot, ArgReader(call).value("snapshot"));
         return answer(database::export_user_data_command(AppDataSource(app), snapshot));
       }},
      {"import_tasks_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(database::import_tasks(AppDataSource(app)));
       }},
      {"update_task_sort_order_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto ids, ArgReader(call).text_list("ids"));
         return answer(database::update_task_sort_order(AppDataSource(app), ids));
       }},
      {"get_always_on_top_state",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(get_always_on_top_state(app));
       }},
      {"set_always_on_top_state",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto value, ArgReader(call).boolean("value"));
         return answer(set_always_on_top_state(app, value));
       }},
      {"open_external_shell",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto url, ArgReader(call).text("url"));
         return answer(open_external_shell(app, url));
       }},
      {"get_data_dir_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(get_data_dir_command(app));
       }},
      {"request_restart_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         // The request reports nothing back, so the null says only that it was made, not that a
         // restart has taken place.
         request_restart_command(app);
         return Json(nullptr);
       }},
      {"get_quick_capture_shortcut_info",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto state, managed<QuickCaptureState>(app, "state", call));
         return to_json(quick_capture_shortcut_info(*state));
       }},
      {"set_quick_capture_enabled_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         // The state is looked up before the argument is read, so when both are missing the page
         // hears about the state. The reminder commands below keep the same order.
         ASSIGN_OR_RETURN(auto state, managed<QuickCaptureState>(app, "state", call));
         ASSIGN_OR_RETURN(auto enabled, ArgReader(call).boolean("enabled"));
         ASSIGN_OR_RETURN(auto info, set_quick_capture_enabled_command(app, *state, enabled));
         return to_json(info);
       }},
      {"log_metric_event_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ArgReader args(call);
         ASSIGN_OR_RETURN(auto kind, args.text("kind"));
         ASSIGN_OR_RETURN(auto metadata, args.optional_value("metadata"));
         return answer(log_metric_event_command(AppDataSource(app), kind, metadata));
       }},
      {"get_metrics_summary_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         ASSIGN_OR_RETURN(auto rows, database::fetch_metrics_summary(AppDataSource(app)));
         // Kinds come from the database file, which other tools may have written.
         return writable(database::metric_summary_to_value(rows));
       }},
      {"minimize_window",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(minimize_window(app));
       }},
      {"toggle_maximize_window",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(toggle_maximize_window(app));
       }},
      {"close_window",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(close_window(app));
       }},
      {"set_reminder_schedule_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto config, managed<ReminderConfig>(app, "reminderConfig", call));
         // Only the kind is checked here; whether the text is a usable schedule is for
         // set_reminder_schedule to decide.
         ASSIGN_OR_RETURN(auto schedule, ArgReader(call).text("schedule"));
         return answer(set_reminder_schedule(*config, schedule));
       }},
      {"set_reminder_repeat_interval_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto config, managed<ReminderConfig>(app, "reminderConfig", call));
         // Left out, minutes arrives as an empty optional and not as 0, so the callee can tell the
         // two apart.
         ASSIGN_OR_RETURN(auto minutes, ArgReader(call).optional_integer("minutes"));
         return answer(set_reminder_repeat_interval(*config, minutes));
       }},
      {"play_native_reminder_sound",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         (void)play_native_reminder_sound(app);  // never fails towards the page
         return Json(nullptr);
       }},
      {"check_due_tasks_command",
       [](shell::App& app, const shell::Invocation& call) -> Result<Json> {
         ASSIGN_OR_RETURN(auto config, managed<ReminderConfig>(app, "reminderConfig", call));
         // Three cases reach the callee: true, false and not given. The default for the last is
         // not chosen here.
         ASSIGN_OR_RETURN(auto keep, ArgReader(call).optional_boolean("keepOverdueReminders"));
         return answer(check_due_tasks_command(app, *config, keep));
       }},
      {"clear_mutation_queues_command",
       [](shell::App& app, const shell::Invocation&) -> Result<Json> {
         return answer(clear_mutation_queues_command(app));
       }},
      {"set_window_vibrancy",
       [](shell::App&, const shell::Invocation& call) -> Result<Json> {
         // The argument is read although its value goes unused, so a call without a boolean
         // enabled is still rejected.
         ASSIGN_OR_RETURN(auto enabled, ArgReader(call).boolean("enabled"));
         (void)enabled;  // no effect on this platform
         return Json(nullptr);
       }},
      {"start_demo_recording_command",
       [](shell::App&, const shell::Invocation& call) -> Result<Json> {
         // A label of the wrong kind is rejected here, before the recorder command gets to give
         // its own answer.
         ASSIGN_OR_RETURN(auto label, ArgReader(call).optional_text("label"));
         return answer(start_demo_recording_command(call.caller.window, label));
       }},
      {"stop_demo_recording_command",
       [](shell::App&, const shell::Invocation&) -> Result<Json> {
         return answer(stop_demo_recording_command());
       }},
  };
  return table;
}

// Keys and values refer into command_table, so no function object is copied. Building the index
// calls command_table, so the table is complete before the index and is destroyed after it at
// exit.
const std::unordered_map<std::string_view, const Body*>& command_index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Body*> map;
    // The loop variable has to be a reference: with a copy, the stored address would point at a
    // body that is gone after each round.
    for (const auto& command : command_table()) map.emplace(command.name, &command.body);
    return map;
  }();
  return index;
}

}  // namespace

// Runs at most one body. True means the call was answered, by a rejection as well as by a value,
// so callers must not read it as success.
bool invoke_handler(shell::App& app, const shell::Invocation& call, shell::Responder& responder) {
  const auto& index = command_index();
  auto found = index.find(call.command);
  if (found == index.end()) return false;
  // No failure leaves the command layer as an exception: it rejects this one call.
  auto result = [&]() -> Result<Json> {
    // Only the body runs inside the try, and a thrown std::exception ends up as the same kind of
    // error as a returned one. The reply stays outside, so an exception while replying cannot
    // cause a second reply to the same call.
    try {
      return (*found->second)(app, call);
    } catch (const std::exception& error) {
      return make_error(error.what());
    }
  }();
  if (result)
    responder.resolve(std::move(*result));
  else
    responder.reject(result.error());
  return true;
}

// The vector is new on each call, but its views refer to the names in the static table and stay
// valid after it is gone.
std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const auto& command : command_table()) names.push_back(command.name);
  return names;
}

}  // namespace quorvel::lib
