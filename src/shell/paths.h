// Where the application keeps its files, chosen the same way by the app and by quorvel-invoke.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::shell {

// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share;
// error "failed to resolve system data directory".
Result<std::filesystem::path> roaming_data_dir();
// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
Result<std::filesystem::path> config_home_dir();
// $XDG_CACHE_HOME when absolute, else $HOME/.cache.
Result<std::filesystem::path> cache_home_dir();

// The running executable (/proc/self/exe); error "failed to resolve executable path: {why}".
Result<std::filesystem::path> executable_path();

// The data directory, created if missing:
//   "data" beside the executable when an entry "_PORTABLE" is there
//     (error "failed to create portable data directory: {why}"),
//   else roaming_data_dir() / identifier (error "failed to create app data directory: {why}").
// Other errors: "failed to resolve executable path: {why}",
// "failed to resolve executable directory", "failed to resolve system data directory".
Result<std::filesystem::path> determine_data_dir(std::string_view identifier);
// The same with the executable's path given (for tests).
Result<std::filesystem::path> determine_data_dir_for(const std::filesystem::path& executable,
                                                     std::string_view identifier);

// The fatal start-up message for a failed determine_data_dir:
// "failed to determine application data directory: \"{inner}\"" (the inner text quoted).
std::string data_dir_fatal_message(std::string_view inner_error);

}  // namespace quorvel::shell
