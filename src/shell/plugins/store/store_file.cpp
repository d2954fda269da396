#include "shell/plugins/store/store_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shell/whole_file.h"

namespace quorvel::shell::plugins::store {

namespace fs = std::filesystem;

Result<fs::path> confined_store_path(const fs::path& folder, std::string_view name) {
  if (name.empty()) return make_error("invalid store path: the name is empty");
  if (name.find('\0') != std::string_view::npos) {
    return make_error("invalid store path: the name holds a NUL character");
  }
  const fs::path relative(std::string{name});
  if (relative.is_absolute() || relative.has_root_path()) {
    return make_error("invalid store path " + std::string(name) + ": absolute paths are refused");
  }
  for (const auto& part : relative) {
    if (part == "..") {
      return make_error("invalid store path " + std::string(name) + ": \"..\" is refused");
    }
  }
  const fs::path normal = relative.lexically_normal();
  if (normal.empty() || normal == "." || !normal.has_filename()) {
    return make_error("invalid store path " + std::string(name) + ": it names no file");
  }
  return folder / normal;
}

Result<Json> read_store_file(const fs::path& file) {
  auto failed = [&file](const std::string& why) {
    return make_error("failed to read store " + file.string() + ": " + why);
  };
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return Json::object();
  if (ec) return failed(ec.message());
  // An ifstream opens a folder and reads nothing from it, which would pass for an empty store.
  if (fs::is_directory(status)) return failed(std::strerror(EISDIR));
  std::ifstream in(file, std::ios::binary);
  if (!in) return failed(std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  auto value = parse_json(text.str());
  if (!value && value.error() == json_too_deep_text()) return failed(value.error());
  if (!value || !value->is_object()) return failed("not a JSON object");
  return value;
}

Json open_protected_values(Json stored, const StoreProtection& protection,
                           std::chrono::milliseconds wait) {
  bool sealed = false;
  for (const auto& item : stored.items()) sealed = sealed || is_protected_value(item.value());
  if (!sealed) return stored;
  auto found = protection.keys->find(wait);
  Json opened = Json::object();
  for (auto& item : stored.items()) {
    Result<Json> value = make_error("");
    if (!is_protected_value(item.value())) {
      value = std::move(item.value());
    } else if (!found) {
      value = make_error(found.error());
    } else if (!*found) {
      value = make_error("no protection key exists");
    } else {
      value = unprotect_value(item.value(), **found);
    }
    if (value) {
      opened[item.key()] = std::move(*value);
    } else {
      std::fprintf(stderr, "[store] %s: the value of key \"%s\" cannot be read: %s\n",
                   protection.name.c_str(), item.key().c_str(), value.error().c_str());
    }
  }
  return opened;
}

StoreFile::StoreFile(fs::path file, Json defaults, Json entries,
                     std::optional<StoreProtection> protection)
    : file_(std::move(file)),
      defaults_(std::move(defaults)),
      protection_(std::move(protection)),
      entries_(std::move(entries)) {}

std::optional<Json> StoreFile::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

void StoreFile::set(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  entries_[key] = std::move(value);
  dirty_ = true;
}

bool StoreFile::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return entries_.contains(key);
}

bool StoreFile::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  const bool erased = entries_.erase(key) > 0;
  dirty_ = dirty_ || erased;
  return erased;
}

void StoreFile::clear() {
  std::lock_guard lock(mutex_);
  entries_ = Json::object();
  dirty_ = true;
}

void StoreFile::reset() {
  std::lock_guard lock(mutex_);
  entries_ = defaults_;
  dirty_ = true;
}

std::vector<std::string> StoreFile::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& item : entries_.items()) out.push_back(item.key());
  return out;
}

std::vector<Json> StoreFile::values() const {
  std::lock_guard lock(mutex_);
  std::vector<Json> out;
  for (const auto& item : entries_.items()) out.push_back(item.value());
  return out;
}

std::vector<std::pair<std::string, Json>> StoreFile::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, Json>> out;
  for (const auto& item : entries_.items()) out.emplace_back(item.key(), item.value());
  return out;
}

std::size_t StoreFile::length() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

Result<void> StoreFile::reload() {
  ASSIGN_OR_RETURN(auto loaded, read_store_file(file_));
  if (protection_) loaded = open_protected_values(std::move(loaded), *protection_);
  std::lock_guard lock(mutex_);
  entries_ = std::move(loaded);
  dirty_ = false;
  return {};
}

Result<std::string> StoreFile::file_text(const Json& entries,
                                         std::chrono::milliseconds key_wait) const {
  if (!protection_) return entries.dump(2);
  auto key = protection_->keys->find_or_create(key_wait);
  if (!key) return make_error("failed to save store " + protection_->name + ": " + key.error());
  Json sealed = Json::object();
  for (const auto& item : entries.items()) sealed[item.key()] = protect_value(item.value(), *key);
  return sealed.dump(2);
}

Result<void> StoreFile::save(std::chrono::milliseconds key_wait) {
  Json entries;
  {
    std::lock_guard lock(mutex_);
    entries = entries_;
    dirty_ = false;
  }
  auto text = file_text(entries, key_wait);
  Result<void> written = text ? write_file_whole(file_, *text, protection_ ? 0600 : 0644)
                              : Result<void>(make_error(text.error()));
  if (!written) {
    std::lock_guard lock(mutex_);
    dirty_ = true;
  }
  return written;
}

Result<void> StoreFile::flush(std::chrono::milliseconds key_wait) {
  {
    std::lock_guard lock(mutex_);
    if (!dirty_) return {};
  }
  return save(key_wait);
}

}  // namespace quorvel::shell::plugins::store
