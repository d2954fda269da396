/*
 * Keeps the system-wide shortcut in step with the user's choice and handles its presses. A change
 * runs through set_quick_capture_enabled_command: memory, then the settings file, then the
 * registration, then a fresh summary for the caller. A press takes a separate path, from the
 * plugin's callback through on_quick_capture_shortcut to trigger_quick_capture. The state is
 * passed as const, yet its guarded cells can still be changed through their locks.
 */
#include "lib/quick_capture/shortcut.h"

#include <iostream>

#include "database/event_log.h"
#include "lib/app_data_source.h"
#include "shell/plugins/global-shortcut/global_shortcut_plugin.h"

namespace quorvel::lib {

namespace global_shortcut = shell::plugins::global_shortcut;

// Reports the choice, not the registration: enabled can be true while the shortcut could not be
// registered.
QuickCaptureShortcutInfo quick_capture_shortcut_info(const QuickCaptureState& state) {
  return QuickCaptureShortcutInfo{quick_capture_enabled(state.enabled), state.accelerator,
                                  state.display_label, state.platform};
}

shell::Json to_json(const QuickCaptureShortcutInfo& info) {
  return shell::Json{{"enabled", info.enabled},
                     {"accelerator", info.accelerator},
                     {"display_label", info.display_label},
                     {"platform", info.platform}};
}

Result<void> apply_quick_capture_registration(shell::App& app, const QuickCaptureState& state) {
  const bool wanted = quick_capture_enabled(state.enabled);
  // Held to the end of the function, so two callers cannot register or unregister at the same
  // time. The lock on the choice has been released by now; the two are not held together.
  auto registered = state.registered.lock();
  if (registered.poisoned())
    return make_error("failed to inspect quick capture registration state");
  // With wanted and registered both true, a second call ends here and does not register the
  // accelerator twice.
  if (wanted == registered.value()) return {};

  auto* shortcuts = app.plugin_as<global_shortcut::GlobalShortcuts>(global_shortcut::kName);
  if (wanted) {
    if (!shortcuts)
      return make_error(
          "failed to register quick capture shortcut: global shortcuts are unavailable");
    // The callback keeps this pointer, so the app must outlive the registration.
    shell::App* handle = &app;
    auto done = shortcuts->register_shortcut(app, state.accelerator,
                                             [handle] { on_quick_capture_shortcut(*handle); });
    if (!done) return make_error("failed to register quick capture shortcut: " + done.error());
    // Set only after success; after a failure the old value stands and a later call tries again.
    registered.value() = true;
    return {};
  }
  if (!shortcuts)
    return make_error(
        "failed to unregister quick capture shortcut: global shortcuts are unavailable");
  auto done = shortcuts->unregister_shortcut(app, state.accelerator);
  if (!done) return make_error("failed to unregister quick capture shortcut: " + done.error());
  registered.value() = false;
  return {};
}

Result<QuickCaptureShortcutInfo> set_quick_capture_enabled_command(shell::App& app,
                                                                   const QuickCaptureState& state,
                                                                   bool enabled) {
  {
    // The inner block releases this lock before the steps below, which lock the same non-recursive
    // mutex through quick_capture_enabled and would otherwise deadlock.
    auto choice = state.enabled.lock();
    if (choice.poisoned()) return make_error("failed to update quick capture state");
    choice.value() = enabled;
  }
  // Saved before registering, so the choice is on disk even when the registration fails.
  RETURN_IF_ERROR(persist_quick_capture_settings(state.settings_path, enabled));
  RETURN_IF_ERROR(apply_quick_capture_registration(app, state));
  return quick_capture_shortcut_info(state);
}

namespace {
// Restores, shows and focuses in that order; the first step that fails ends the sequence with its
// error.
Result<void> reveal_main_window(shell::App& app) {
  auto window = app.get_window("main");
  if (!window) return make_error("main window not found");
  auto state = window->state();
  if (!state) return make_error("failed to determine if window is minimized: " + state.error());
  if (state->minimized) {
    if (auto done = window->unminimize(); !done)
      return make_error("failed to restore window: " + done.error());
  }
  if (auto done = window->show(); !done)
    return make_error("failed to show window: " + done.error());
  if (auto done = window->set_focus(); !done)
    return make_error("failed to focus window: " + done.error());
  return {};
}
}  // namespace

Result<void> trigger_quick_capture(shell::App& app, std::string_view source) {
  // A window that cannot be revealed is only logged: the page still gets its event, and only a
  // failed emit is returned.
  if (auto revealed = reveal_main_window(app); !revealed)
    std::cerr << "[quick-capture] failed to reveal window: " << revealed.error() << std::endl;
  database::append_event_log(AppDataSource(app),
                             "quick capture triggered | source=" + std::string(source));
  if (auto emitted = app.emit("quick-capture-triggered", shell::Json{{"source", source}}); !emitted)
    return make_error("failed to emit quick capture event: " + emitted.error());
  return {};
}

// The callback has no caller to hand an error to, so a failure ends on stderr.
void on_quick_capture_shortcut(shell::App& app) {
  if (auto done = trigger_quick_capture(app, "global-shortcut"); !done)
    std::cerr << "[quick-capture] failed to handle shortcut: " << done.error() << std::endl;
}

}  // namespace quorvel::lib
