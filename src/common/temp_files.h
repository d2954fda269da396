// Temp files of the whole-file writers. A write goes to ".{name}.XXXXXX.quorvel-tmp" beside
// its target and is renamed over it; a writer killed in between leaves that file behind. The
// next write of the same target removes such leftovers: a leftover is recognised by its name
// (this one, or the ".{name}.XXXXXX" and "{name}.XXXXXX.tmp" of earlier versions), by holding
// no writer's lock and by not having been written to for a while.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

namespace quorvel {

inline constexpr std::string_view kTempFileSuffix = ".quorvel-tmp";

// A leftover younger than this may still belong to a writer between its last write and its
// rename (the lock is gone once the file is closed).
inline constexpr std::time_t kStaleTempFileSeconds = 10;

// The mkostemps template for a temp file beside `target`.
inline std::string temp_file_template(const std::filesystem::path& target) {
  return (target.parent_path() /
          ("." + target.filename().string() + ".XXXXXX" + std::string(kTempFileSuffix)))
      .string();
}

// Creates the temp file from a template of temp_file_template and locks it, so that cleanups
// leave it alone while its writer lives. The descriptor, or -1 with errno set.
inline int create_temp_file(std::string& path_template) {
  const int fd =
      ::mkostemps(path_template.data(), static_cast<int>(kTempFileSuffix.size()), O_CLOEXEC);
  if (fd >= 0) ::flock(fd, LOCK_EX);
  return fd;
}

namespace temp_files_detail {

// The six characters mkstemp puts in place of "XXXXXX".
inline bool is_random_part(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// `entry` is "{prefix}XXXXXX{suffix}".
inline bool matches(std::string_view entry, std::string_view prefix, std::string_view suffix) {
  if (entry.size() != prefix.size() + 6 + suffix.size()) return false;
  if (!entry.starts_with(prefix) || !entry.ends_with(suffix)) return false;
  return is_random_part(entry.substr(prefix.size(), 6));
}

}  // namespace temp_files_detail

// Whether `entry` (a file name in the target's folder) names a temp file of `target_name`.
inline bool is_temp_file_of(std::string_view entry, std::string_view target_name) {
  using temp_files_detail::matches;
  const std::string hidden = "." + std::string(target_name) + ".";
  return matches(entry, hidden, kTempFileSuffix) || matches(entry, hidden, "") ||
         matches(entry, std::string(target_name) + ".", ".tmp");
}

// Removes the temp files of `target` that no live writer holds. Best effort: a file that
// cannot be inspected or removed stays.
inline void remove_stale_temp_files(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string name = target.filename().string();
  if (name.empty()) return;
  std::error_code ec;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const std::time_t now = std::time(nullptr);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path path = it->path();
    if (!is_temp_file_of(path.filename().native(), name)) continue;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) continue;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        now - info.st_mtime >= kStaleTempFileSeconds && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
  }
}

}  // namespace quorvel
