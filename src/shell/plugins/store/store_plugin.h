// "plugin:store|{command}": the page's key-value store files, kept as JSON objects in the
// roaming app-data folder under the identifier (App::app_data_dir), also in portable mode.
//   load {path, options?: {defaults?: object}} -> rid   (the same rid while the file is open;
//                                              the file is written only by save and at exit)
//   get_store {path}                           -> rid or null
//   set {rid, key, value} -> null        get {rid, key} -> {value, exists}
//   has {rid, key} -> bool               delete {rid, key} -> bool
//   clear {rid}, reset {rid} -> null     keys / values / entries / length {rid}
//   reload {rid}, save {rid} -> null     (save writes the whole file: temp file, then rename)
// `path` is a file name inside that folder: absolute paths, ".." and the program's own files
// are refused; a folder of that name fails to load like an unreadable file. Changes not
// yet saved are written when the app ends normally (a restart replaces the process first, so
// callers save what must survive). "plugin:resources|close" {rid} closes a store.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::store {

// Whether a file name directly in the store folder belongs to the program itself. Such names
// are refused: "invalid store path {name}: reserved for the app's own data".
using ReservedName = std::function<bool(std::string_view file_name)>;

std::unique_ptr<Plugin> create(ReservedName reserved = {});

}  // namespace quorvel::shell::plugins::store
