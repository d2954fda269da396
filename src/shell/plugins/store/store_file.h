// One key-value store file of the page: a JSON object of its keys, kept in memory and written
// whole (temp file in the same folder, then rename) when the page saves it.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/json.h"
#include "shell/plugins/resources/resource_table.h"

namespace quorvel::shell::plugins::store {

// The file for a name the page gives, inside `folder`. Refused: empty names, absolute paths,
// ".." anywhere, and names that end up as the folder itself.
Result<std::filesystem::path> confined_store_path(const std::filesystem::path& folder,
                                                  std::string_view name);

// A missing file is an empty store; a file that is not a JSON object is an error.
Result<Json> read_store_file(const std::filesystem::path& file);

class StoreFile : public resources::Resource {
 public:
  StoreFile(std::filesystem::path file, Json defaults, Json entries);

  const std::filesystem::path& file() const { return file_; }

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

  Result<void> reload();
  Result<void> save();
  // Saves when there are unsaved changes (at exit).
  Result<void> flush();

 private:
  const std::filesystem::path file_;
  const Json defaults_;
  mutable std::mutex mutex_;
  Json entries_;
  bool dirty_ = false;
};

}  // namespace quorvel::shell::plugins::store
