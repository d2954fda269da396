// "plugin:global-shortcut|{command}" and the native API for system-wide shortcuts.
//   register {shortcuts: [text], handler: channel}  -> null; presses go to the channel as
//            {"shortcut": text, "id": n, "state": "Pressed"}
//   register_all {shortcuts: [text], handler}       -> null
//   unregister {shortcuts: [text]}, unregister_all  -> null
//   is_registered {shortcut: text}                  -> boolean
// The page is granted none of these; native code uses GlobalShortcuts.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "shell/accelerator.h"
#include "shell/plugin.h"

namespace quorvel::shell::plugins::global_shortcut {

inline constexpr std::string_view kName = "global-shortcut";

// The plug-in object; find it with app.plugin_as<GlobalShortcuts>("global-shortcut").
class GlobalShortcuts : public Plugin {
 public:
  // Registers through the backend; `on_press` runs on the main thread. Error: "{accelerator}
  // is already registered" or the backend's text; an unparsable text "invalid shortcut ...".
  virtual Result<void> register_shortcut(App& app, std::string_view accelerator,
                                         std::function<void()> on_press) = 0;
  virtual Result<void> unregister_shortcut(App& app, std::string_view accelerator) = 0;
  virtual bool is_registered(std::string_view accelerator) const = 0;
};

std::unique_ptr<GlobalShortcuts> create();

}  // namespace quorvel::shell::plugins::global_shortcut
