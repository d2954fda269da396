// "plugin:store|{command}": the page's key-value store files, kept as JSON objects in the
// roaming app-data folder under the identifier (App::app_data_dir), also in portable mode.
//   load {path, options?: {defaults?: object}} -> rid   (the same rid while the file is open;
//                                              the file is written only by save and at exit)
//   get_store {path}                           -> rid or null
//   set {rid, key, value} -> null        get {rid, key} -> {value, exists}
//   has {rid, key} -> bool               delete {rid, key} -> bool
//   clear {rid}, reset {rid} -> null     keys / values / entries / length {rid}
//   reload {rid}, save {rid} -> null     (save writes the whole file: temp file, then rename)
// `path` is a file name inside that folder: absolute paths and ".." are refused. Changes not
// yet saved are written when the app ends normally (a restart replaces the process first, so
// callers save what must survive). "plugin:resources|close" {rid} closes a store.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::store {

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::store
