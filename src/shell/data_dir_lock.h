// One process per data directory: an advisory lock (flock) on "instance.lock" in it, held as
// long as the process lives. The descriptor is close-on-exec, so neither a restart (exec) nor a
// program the app starts keeps it; the kernel drops it when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "common/unique_fd.h"

namespace quorvel::shell {

inline constexpr std::string_view kDataDirLockFile = "instance.lock";

class DataDirLock {
 public:
  // Opens (creates) the lock file without taking the lock; error
  // "failed to open the data directory's lock file {path}: {why}".
  static Result<DataDirLock> open(const std::filesystem::path& data_dir);

  // Takes the lock without waiting: false while another process (or another DataDirLock) holds
  // it. Error "failed to lock the data directory: {why}".
  Result<bool> try_take();
  bool held() const { return held_; }

 private:
  explicit DataDirLock(std::unique_ptr<UniqueFd> fd) : fd_(std::move(fd)) {}
  std::unique_ptr<UniqueFd> fd_;
  bool held_ = false;
};

}  // namespace quorvel::shell
