/*
 * Opens the lock file first and takes the lock in a separate, repeatable step that never waits for
 * another holder.
 */
#include "shell/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace quorvel::shell {

Result<DataDirLock> DataDirLock::open(const std::filesystem::path& data_dir) {
  const auto path = data_dir / kDataDirLockFile;
  // O_NOFOLLOW makes the open fail if the lock file's name is a symbolic link.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return make_error("failed to open the data directory's lock file " + path.string() + ": " +
                      std::strerror(errno));
  return DataDirLock(std::make_unique<UniqueFd>(fd));
}

Result<bool> DataDirLock::try_take() {
  if (held_) return true;
  int taken = -1;
  do {
    taken = ::flock(fd_->get(), LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken == 0) {
    held_ = true;
    return true;
  }
  // Another holder is an ordinary false; other failures become errors.
  if (errno == EWOULDBLOCK) return false;
  return make_error(std::string("failed to lock the data directory: ") + std::strerror(errno));
}

}  // namespace quorvel::shell
