// "plugin:path|{command}": folder look-ups and path arithmetic for the page.
//   resolve_directory {directory, path?} -> text   `directory` names a base folder:
//     "appData", "appLocalData", "appConfig", "appCache", "appLog", "home", "data",
//     "localData", "config", "cache", "temp", "desktop", "document", "download", "picture",
//     "video", "audio", "public", "template", "executable", "runtime"
//     (app folders are the base folder joined with the identifier); `path`, when given, must
//     stay inside it (relative, no "..")
//   join {paths} -> text    normalize {path} -> text    resolve {paths} -> absolute text
//   dirname {path}, basename {path, ext?}, extname {path} -> text
//   is_absolute {path} -> bool
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "shell/plugin.h"

namespace quorvel::shell::plugins::path {

// The folder for a `directory` name; `identifier` is joined to the app folders.
Result<std::filesystem::path> base_directory(std::string_view directory,
                                             std::string_view identifier);

// Lexical forms as the page sees them (forward slashes, no trailing "/").
std::string normalize(std::string_view path);
Result<std::string> dirname(std::string_view path);
Result<std::string> basename(std::string_view path, std::string_view ext);
Result<std::string> extname(std::string_view path);

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::path
