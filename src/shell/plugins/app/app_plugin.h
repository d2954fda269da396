// "plugin:app|{command}": what the page may ask about the application.
//   version -> "0.6.15"   name -> "Quorvel"   identifier -> "app.quorvel.desktop"
//   shell_version -> the shell's own version   bundle_type -> the installer kind or null
//   register_listener / remove_listener -> error: the app raises no app-level events here
#pragma once

#include <memory>
#include <string_view>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::app {

// The version of our web-view shell (the core and this platform layer ship together).
inline constexpr std::string_view kShellVersion = "0.6.15";

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::app
