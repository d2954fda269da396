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

// How long a protected file's load or save waits for the key (a desktop may show an unlock
// prompt meanwhile); at exit the wait is short.
inline constexpr std::chrono::milliseconds kKeyWait{60000};
inline constexpr std::chrono::milliseconds kExitKeyWait{3000};

struct StoreProtection {
  std::shared_ptr<ProtectionKeys> keys;
  std::string name;  // the file as the page names it, for messages
};

// The values of a freshly read protected file, opened. One that cannot be opened is left out
// with one line on standard error naming the file, the key and the cause (never the value).
// Asks for the key only when some value is sealed.
Json open_protected_values(Json stored, const StoreProtection& protection,
                           std::chrono::milliseconds wait = kKeyWait);

class StoreFile : public resources::Resource {
 public:
  StoreFile(std::filesystem::path file, Json defaults, Json entries,
            std::optional<StoreProtection> protection = std::nullopt);

  const std::filesystem::path& file() const { return file_; }
  bool is_protected() const { return protection_.has_value(); }

  std::optional<Json> get(const std::string& key) const;
  void set(const std::string& key, Json value);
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
  // The file's text for `entries`: values sealed when the file is protected.
  Result<std::string> file_text(const Json& entries, std::chrono::milliseconds key_wait) const;

  const std::filesystem::path file_;
  const Json defaults_;
  const std::optional<StoreProtection> protection_;
  mutable std::mutex mutex_;
  Json entries_;
  bool dirty_ = false;
};

}  // namespace quorvel::shell::plugins::store
