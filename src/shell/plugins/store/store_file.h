// One key-value store file of the page: a JSON object of its keys, kept in memory and written
// whole (temp file in the same folder, then rename) when the page saves it. A protected file
// holds its values sealed (value_protection.h) and is written owner-only; in memory and to the
// page its values are plain.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/json.h"
#include "shell/plugins/resources/resource_table.h"
#include "shell/plugins/store/protection_keys.h"

namespace quorvel::shell::plugins::store {

// The file for a name the page gives, inside `folder`. Refused: empty names, absolute paths,
// ".." anywhere, and names that end up as the folder itself.
Result<std::filesystem::path> confined_store_path(const std::filesystem::path& folder,
                                                  std::string_view name);

// A missing file is an empty store; a file that is not a JSON object is an error.
Result<Json> read_store_file(const std::filesystem::path& file);

// How long a protected file's load or save waits for the key, all its Secret Service calls
// together (well before D-Bus gives up on one call, after 25 s); at exit the wait is shorter.
inline constexpr std::chrono::milliseconds kKeyWait{5000};
inline constexpr std::chrono::milliseconds kExitKeyWait{3000};

struct StoreProtection {
  std::shared_ptr<ProtectionKeys> keys;
  std::string name;  // the file as the page names it, for messages
};

// A freshly read protected file: the values opened, and those held sealed as they lie on disk
// because the key cannot be had for now (no answer, locked, none given). Both are objects.
struct ProtectedValues {
  Json opened;
  Json held;
};

// Opens the values of a freshly read protected file; asks for the key only when some value is
// sealed. A value that cannot be opened gets one line on standard error naming the file, the
// key and the cause (never the value). It is held when the key was not to be had, and left out
// only when it is proven damaged: a bad marker or encoding, or one the key does not open.
ProtectedValues open_protected_values(Json stored, const StoreProtection& protection,
                                      std::chrono::milliseconds wait = kKeyWait);

class StoreFile : public resources::Resource {
 public:
  // `name` is the file as the page names it, for messages. `held` are sealed values kept as
  // they were on disk (ProtectedValues): the page does not see them, and every save writes
  // them back until the page sets or removes their key.
  StoreFile(std::filesystem::path file, std::string name, Json defaults, Json entries,
            std::optional<StoreProtection> protection = std::nullopt, Json held = Json::object());

  const std::filesystem::path& file() const { return file_; }
  bool is_protected() const { return protection_.has_value(); }

  std::optional<Json> get(const std::string& key) const;
  // Refuses values nested deeper than kMaxWrittenJsonDepth.
  Result<void> set(const std::string& key, Json value);
  bool has(const std::string& key) const;
  bool erase(const std::string& key);
  void clear();
  void reset();  // back to the defaults given at load
  std::vector<std::string> keys() const;
  std::vector<Json> values() const;
  std::vector<std::pair<std::string, Json>> entries() const;
  std::size_t length() const;

  // A protected file's reload and save wait for its key: not on the main thread.
  Result<void> reload();
  Result<void> save(std::chrono::milliseconds key_wait = kKeyWait);
  // Saves when there are unsaved changes (at exit).
  Result<void> flush(std::chrono::milliseconds key_wait = kExitKeyWait);

 private:
  // The file's text for `entries` and `held`: values sealed when the file is protected.
  Result<std::string> file_text(const Json& entries, const Json& held,
                                std::chrono::milliseconds key_wait) const;

  const std::filesystem::path file_;
  const std::string name_;
  const Json defaults_;
  const std::optional<StoreProtection> protection_;
  mutable std::mutex mutex_;
  Json entries_;
  Json held_;
  bool dirty_ = false;
};

}  // namespace quorvel::shell::plugins::store
