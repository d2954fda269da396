// The system-wide quick-capture shortcut: registered exactly while the user's choice says
// so; a press brings "main" forward and tells the page.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "lib/quick_capture/state.h"
#include "shell/app.h"
#include "shell/json.h"

namespace quorvel::lib {

struct QuickCaptureShortcutInfo {
  bool enabled = true;
  std::string accelerator;
  std::string display_label;
  std::string platform;
};

QuickCaptureShortcutInfo quick_capture_shortcut_info(const QuickCaptureState& state);
shell::Json to_json(const QuickCaptureShortcutInfo& info);

// Registers or unregisters the accelerator so that it matches the choice.
Result<void> apply_quick_capture_registration(shell::App& app, const QuickCaptureState& state);

Result<QuickCaptureShortcutInfo> set_quick_capture_enabled_command(shell::App& app,
                                                                   const QuickCaptureState& state,
                                                                   bool enabled);

// Reveals "main", writes the diagnostic line and emits "quick-capture-triggered".
Result<void> trigger_quick_capture(shell::App& app, std::string_view source);

// What runs on a press of the shortcut.
void on_quick_capture_shortcut(shell::App& app);

}  // namespace quorvel::lib
