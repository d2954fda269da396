/*
 * Carries out the window, link, data-folder and demo commands and words their failures for the
 * page. The window functions fetch the main window through main_window, act on it, and put the
 * failed step in front of the shell's message. The data-folder functions depend on an AppPaths in
 * the app's state and fail when there is none. No window handle or path is kept between calls.
 */
#include "lib/commands/window_commands.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "database/app_paths.h"
#include "lib/commands/task_commands.h"
#include "lib/file_write.h"
#include "lib/url_check.h"

namespace quorvel::lib {

namespace {

Result<shell::Window> main_window(shell::App& app) {
  auto window = app.get_window(kMainWindow);
  if (!window) return make_error("main window not found");
  return std::move(*window);
}

// Success passes through untouched; an error "x" comes back as, for example, "failed to close
// window: x".
Result<void> prefixed(Result<void> result, std::string_view prefix) {
  if (result) return result;
  return make_error(std::string(prefix) + result.error());
}

}  // namespace

Result<void> close_window(shell::App& app) {
  ASSIGN_OR_RETURN(auto window, main_window(app));
  return prefixed(window.close(), "failed to close window: ");
}

Result<void> minimize_window(shell::App& app) {
  ASSIGN_OR_RETURN(auto window, main_window(app));
  return prefixed(window.minimize(), "failed to minimize window: ");
}

Result<bool> toggle_maximize_window(shell::App& app) {
  ASSIGN_OR_RETURN(auto window, main_window(app));
  auto maximized = window.is_maximized();
  if (!maximized) return make_error("failed to read maximize state: " + maximized.error());
  if (*maximized) {
    if (auto done = window.unmaximize(); !done)
      return make_error("failed to restore window: " + done.error());
    // The answer is the state just asked for, false for restored, and is not read back from the
    // window.
    return false;
  }
  if (auto done = window.maximize(); !done)
    return make_error("failed to maximize window: " + done.error());
  return true;
}

Result<bool> get_always_on_top_state(shell::App& app) {
  ASSIGN_OR_RETURN(auto window, main_window(app));
  auto on = window.is_always_on_top();
  if (!on) return make_error("failed to query always-on-top state: " + on.error());
  return *on;
}

Result<bool> set_always_on_top_state(shell::App& app, bool value) {
  ASSIGN_OR_RETURN(auto window, main_window(app));
  if (auto set = window.set_always_on_top(value); !set)
    return make_error("failed to set always-on-top state: " + set.error());
  // Reads the state back, so the page learns what the window reports. That may differ from value
  // without being an error.
  auto on = window.is_always_on_top();
  if (!on) return make_error("failed to verify always-on-top state: " + on.error());
  return *on;
}

Result<void> open_external_shell(shell::App& app, const std::string& url) {
  auto parsed = parse_absolute_url(trim_unicode_space(url));
  if (!parsed) return make_error("invalid external url: " + parsed.error());
  // Everything but these two schemes is refused, plain http included. What gets opened is the
  // normalised form from this same parse, not the page's own text, so the link checked is the link
  // opened.
  if (parsed->scheme != "https" && parsed->scheme != "mailto")
    return make_error("blocked external url scheme");
  return prefixed(app.backend().open_with_system(parsed->normalized),
                  "failed to open external url: ");
}

Result<std::string> get_data_dir_command(shell::App& app) {
  const auto* paths = app.try_state<database::AppPaths>();
  if (!paths) return make_error("application paths unavailable");
  return path_text(paths->data_dir);
}

void request_restart_command(shell::App& app) {
  app.request_restart();
}

Result<void> clear_mutation_queues_command(shell::App& app) {
  const auto* paths = app.try_state<database::AppPaths>();
  if (!paths) return make_error("application paths unavailable");
  // The first failure ends the loop, leaving a later file in place. A missing file counts as done,
  // so the call can be repeated.
  for (const char* name : {"task-mutations.json", "scribble-mutations.json"}) {
    auto path = paths->data_dir / name;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as present, and
    // unlink then removes the link and not its target.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    // Files only: a folder of that name is an error, never deleted, even when empty.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return make_error(std::string("failed to remove mutation queue ") + name + ": " +
                        os_error_text(errno));
  }
  return {};
}

Result<void> start_demo_recording_command(const std::string&, const std::optional<std::string>&) {
  return make_error("Demo recorder is currently supported on macOS only.");
}

Result<void> stop_demo_recording_command() {
  return make_error("Demo recorder is currently supported on macOS only.");
}

}  // namespace quorvel::lib
