// Reading plug-in command arguments from the call's JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/json.h"
#include "shell/plugin.h"

namespace quorvel::shell::plugins {

// "invalid args `{key}` for command `{command}`: {why}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view why);

// The member `key` of the call's arguments, or null when missing (or the args are no object).
const Json& arg(const PluginCall& call, std::string_view key);

Result<std::string> string_arg(const PluginCall& call, std::string_view key);
Result<std::optional<std::string>> optional_string_arg(const PluginCall& call,
                                                       std::string_view key);
Result<double> number_arg(const PluginCall& call, std::string_view key);
Result<std::uint64_t> unsigned_arg(const PluginCall& call, std::string_view key);

// The window label a window command acts on: "label" when given, else the calling window.
Result<std::string> target_window(const PluginCall& call);

}  // namespace quorvel::shell::plugins
