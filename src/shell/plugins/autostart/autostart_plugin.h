// "plugin:autostart|{command}": start with the desktop session through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/{product name}.desktop, that runs this executable.
//   enable -> null (writes the entry whole)   disable -> null (removes it)
//   is_enabled -> bool (the entry exists and is not hidden)
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/plugin.h"

namespace quorvel::shell::plugins::autostart {

// The Exec value for a program path, quoted as desktop entries want it.
std::string desktop_exec(const std::filesystem::path& program);
// The whole autostart entry.
std::string autostart_entry(std::string_view name, const std::filesystem::path& program);
// True when `entry` is an autostart entry that is switched on.
bool entry_enabled(std::string_view entry);

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::autostart
