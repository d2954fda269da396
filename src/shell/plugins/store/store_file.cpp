/*
 * Keeps the keys of a store in memory between reading its file and writing it back whole. A name
 * from the page becomes a path inside one folder, the file is read as a JSON object, and a
 * protected file's values are then split into opened ones, which the page sees, and held ones,
 * which travel along still sealed. One mutex guards the entries, the held values and the dirty
 * flag. Waiting for the key or the disk happens outside that mutex, so the page can read and set
 * keys while a save runs.
 */
#include "shell/plugins/store/store_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shell/whole_file.h"

namespace quorvel::shell::plugins::store {

namespace fs = std::filesystem;

// Works on the text of the name alone. "./a.json" and "a.json" give the same path, which lets
// callers find an open store by comparing paths; "a/" and "." are refused because no file name is
// left.
Result<fs::path> confined_store_path(const fs::path& folder, std::string_view name) {
  if (name.empty()) return make_error("invalid store path: the name is empty");
  // The system ends a path at the first NUL, so the file opened would not be the one that was
  // checked.
  if (name.find('\0') != std::string_view::npos) {
    return make_error("invalid store path: the name holds a NUL character");
  }
  const fs::path relative(std::string{name});
  if (relative.is_absolute() || relative.has_root_path()) {
    return make_error("invalid store path " + std::string(name) + ": absolute paths are refused");
  }
  // Looked for before normalizing, which would turn "a/../b" into "b" and hide the "..".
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
  // Tested before the error code, because a missing file may set that as well.
  if (status.type() == fs::file_type::not_found) return Json::object();
  if (ec) return failed(ec.message());
  // An ifstream opens a folder and reads nothing from it, which would pass for an empty store.
  if (fs::is_directory(status)) return failed(std::strerror(EISDIR));
  std::ifstream in(file, std::ios::binary);
  if (!in) return failed(std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  // An empty or blank file is no valid JSON, but counts as a store without keys.
  if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  auto value = parse_json(text.str());
  // Only the depth error keeps its own text. Other parse errors, and valid JSON of another type
  // such as [1], all read "not a JSON object".
  if (!value && value.error() == json_too_deep_text()) return failed(value.error());
  if (!value || !value->is_object()) return failed("not a JSON object");
  return value;
}

// Sorts each value into one of three fates: opened, held or left out of both. Plain values in a
// protected file are taken as they are and get sealed by the next save.
ProtectedValues open_protected_values(Json stored, const StoreProtection& protection,
                                      std::chrono::milliseconds wait) {
  ProtectedValues values{Json::object(), Json::object()};
  bool sealed = false;
  for (const auto& item : stored.items()) sealed = sealed || is_protected_value(item.value());
  if (!sealed) {
    values.opened = std::move(stored);
    return values;
  }
  // Asked once for all values, so the wait does not grow with their number.
  auto found = protection.keys->find(wait);
  // No answer, a locked keyring or a lost key look alike from here: none of them proves a
  // value damaged, so those values stay as they are.
  std::optional<std::string> no_key;
  if (!found) {
    no_key = found.error();
  } else if (!*found) {
    no_key = "no protection key exists";
  }
  auto report = [&protection](const std::string& key, const std::string& why, const char* fate) {
    std::fprintf(stderr, "[store] %s: the value of key \"%s\" cannot be read: %s%s\n",
                 protection.name.c_str(), key.c_str(), why.c_str(), fate);
  };
  for (auto& item : stored.items()) {
    if (!is_protected_value(item.value())) {
      values.opened[item.key()] = std::move(item.value());
      continue;
    }
    // Needs no key, so it comes first: a value with a broken encoding is left out even when the
    // key cannot be had, instead of being held for good.
    if (auto sound = check_protected_value(item.value()); !sound) {
      report(item.key(), sound.error(), "");
    } else if (no_key) {
      report(item.key(), *no_key, " (kept as stored)");
      values.held[item.key()] = std::move(item.value());
    } else if (auto value = unprotect_value(item.value(), **found); !value) {
      // The encoding is sound and the key is there, so waiting longer would not help. The value
      // lands in neither object and the next save no longer writes it.
      report(item.key(), value.error(), "");
    } else {
      values.opened[item.key()] = std::move(*value);
    }
  }
  return values;
}

// `entries` must already contain the defaults; `defaults` is kept apart for reset(). A new store
// is not dirty, so merging defaults does not by itself cause a write at exit.
StoreFile::StoreFile(fs::path file, std::string name, Json defaults, Json entries,
                     std::optional<StoreProtection> protection, Json held)
    : file_(std::move(file)),
      name_(std::move(name)),
      defaults_(std::move(defaults)),
      protection_(std::move(protection)),
      entries_(std::move(entries)),
      held_(std::move(held)) {}

// Returns a copy, since a reference into the entries would outlive the lock.
std::optional<Json> StoreFile::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

// The depth is checked before anything changes, so a refused value leaves the old one in place.
Result<void> StoreFile::set(const std::string& key, Json value) {
  if (nests_deeper_than(value, kMaxWrittenJsonDepth)) {
    return make_error("failed to set key \"" + key + "\" in store " + name_ +
                      ": the value nests deeper than " + std::to_string(kMaxWrittenJsonDepth) +
                      " levels");
  }
  std::lock_guard lock(mutex_);
  entries_[key] = std::move(value);
  // Without this, file_text() would write the old sealed value over the new one.
  held_.erase(key);
  dirty_ = true;
  return {};
}

bool StoreFile::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return entries_.contains(key);
}

// The result speaks only of what the page could see: for a key that was only held it is false, yet
// the store becomes dirty so that the next save drops the sealed value.
bool StoreFile::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  const bool erased = entries_.erase(key) > 0;
  // A held value goes too, though the page never saw it.
  const bool unheld = held_.erase(key) > 0;
  dirty_ = dirty_ || erased || unheld;
  return erased;
}

void StoreFile::clear() {
  std::lock_guard lock(mutex_);
  entries_ = Json::object();
  held_ = Json::object();
  dirty_ = true;
}

void StoreFile::reset() {
  std::lock_guard lock(mutex_);
  entries_ = defaults_;
  held_ = Json::object();
  dirty_ = true;
}

// Uses the object's own order, as values() and entries() do, so positions match while nothing
// changes in between.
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

// The file's content replaces the entries as it is: defaults are not merged in and unsaved changes
// are dropped. When reading fails, memory stays untouched. A key that cannot be had is no failure
// here; its values become held.
Result<void> StoreFile::reload() {
  ASSIGN_OR_RETURN(auto loaded, read_store_file(file_));
  ProtectedValues values{std::move(loaded), Json::object()};
  if (protection_) values = open_protected_values(std::move(values.opened), *protection_);
  std::lock_guard lock(mutex_);
  entries_ = std::move(values.opened);
  held_ = std::move(values.held);
  dirty_ = false;
  return {};
}

// Works on the copies save() took and on const members, so it needs no lock. Depth is checked for
// all entries before the key is asked for.
Result<std::string> StoreFile::file_text(const Json& entries, const Json& held,
                                         std::chrono::milliseconds key_wait) const {
  for (const auto& item : entries.items()) {
    // Values the page did not set (defaults, what the file held) can be deeper.
    if (nests_deeper_than(item.value(), kMaxWrittenJsonDepth)) {
      return make_error("failed to save store " + name_ + ": the value of key \"" + item.key() +
                        "\" nests deeper than " + std::to_string(kMaxWrittenJsonDepth) + " levels");
    }
  }
  if (!protection_) return entries.dump(2);
  // Without a key the save fails here; it does not fall back to plain text.
  auto key = protection_->keys->find_or_create(key_wait);
  if (!key) return make_error("failed to save store " + name_ + ": " + key.error());
  Json sealed = Json::object();
  for (const auto& item : entries.items()) {
    // Only a default can share a held value's key; the value on disk wins over it.
    auto kept = held.find(item.key());
    sealed[item.key()] = kept != held.end() ? *kept : protect_value(item.value(), *key);
  }
  // Adds the held values whose keys the entries lack; for a shared key this writes the same text
  // again.
  for (const auto& item : held.items()) sealed[item.key()] = item.value();
  return sealed.dump(2);
}

Result<void> StoreFile::save(std::chrono::milliseconds key_wait) {
  Json entries;
  Json held;
  {
    std::lock_guard lock(mutex_);
    entries = entries_;
    held = held_;
    // Cleared together with the copy, not after the write: a set() that arrives during the write
    // marks the store dirty again and is not forgotten by flush().
    dirty_ = false;
  }
  auto text = file_text(entries, held, key_wait);
  Result<void> written = text ? write_file_whole(file_, *text, protection_ ? 0600 : 0644)
                              : Result<void>(make_error(text.error()));
  // The changes did not reach the disk, so flush() must still see them as unsaved.
  if (!written) {
    std::lock_guard lock(mutex_);
    dirty_ = true;
  }
  return written;
}

// The lock is released before save() takes it again; the mutex is not recursive.
Result<void> StoreFile::flush(std::chrono::milliseconds key_wait) {
  {
    std::lock_guard lock(mutex_);
    if (!dirty_) return {};
  }
  return save(key_wait);
}

}  // namespace quorvel::shell::plugins::store
