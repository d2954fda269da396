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
// are refused; a folder of that name fails to load like an unreadable file. The files the
// context names as protected (auth.json) hold their values sealed on disk and are written
// owner-only; the page sees plain values. Their load, reload and save wait for the key on a
// worker thread, a few seconds at most; without a Secret Service their save fails and nothing
// is written, and sealed values it could not open are kept on disk as they were. Values nested
// deeper than 64 levels are refused by set and save. Changes not yet saved are written when
// the app ends normally (a restart replaces the process first, so callers save what must
// survive). "plugin:resources|close" {rid} closes a store.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.h"
#include "shell/plugins/store/protection_keys.h"

namespace quorvel::shell::plugins::store {

// Whether a file name directly in the store folder belongs to the program itself. Such names
// are refused: "invalid store path {name}: reserved for the app's own data".
using ReservedName = std::function<bool(std::string_view file_name)>;

// Protects the context's protected stores with the key kept in the Secret Service.
std::unique_ptr<Plugin> create(ReservedName reserved = {});
// Protects the named files with keys from `keys`.
std::unique_ptr<Plugin> create(std::vector<std::string> protected_names,
                               std::shared_ptr<ProtectionKeys> keys, ReservedName reserved = {});

}  // namespace quorvel::shell::plugins::store
