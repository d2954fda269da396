/*
 * Replaces a file in one step by filling a temp file, syncing it and renaming it over the target.
 * The guards for the descriptor and the temp path clean up on each early return, so the steps
 * themselves just report the stage that failed. The order matters: mode, sync and close come
 * before the caller's check, and the check comes before the rename.
 */
#include "common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/temp_files.h"

namespace quorvel {
namespace {

// Removes the temp file at destruction unless it was renamed into place.
class TempPath {
 public:
  explicit TempPath(std::string path) : path_(std::move(path)) {}
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  ~TempPath() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

WriteFailure system_failure(WriteStage stage) {
  // Callers build this result before their guards are destroyed, so the close and unlink done
  // there cannot change the errno reported.
  const int error_number = errno;
  return WriteFailure{stage, error_number, std::strerror(error_number)};
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take just part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<WriteFailure> write_whole_file(const std::filesystem::path& target,
                                             std::string_view bytes,
                                             const WholeFileOptions& options) {
  remove_stale_temp_files(target);
  std::string name = temp_file_template(target);
  UniqueFd fd(create_temp_file(name));
  if (fd.get() < 0) return system_failure(WriteStage::kCreate);
  TempPath temp(std::move(name));

  // The temp file starts owner-only, so no other user can read it before its mode is set.
  if (!write_all(fd.get(), bytes)) return system_failure(WriteStage::kWrite);
  mode_t mode = 0644;
  struct stat existing {};
  if (options.mode) {
    mode = static_cast<mode_t>(*options.mode);
  } else if (::stat(target.c_str(), &existing) == 0) {
    // The mask drops the file type bits: st_mode 0100640 gives 0640.
    mode = existing.st_mode & 07777;
  }
  if (::fchmod(fd.get(), mode) != 0) return system_failure(WriteStage::kMode);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd.get()) != 0 || !fd.close_checked()) return system_failure(WriteStage::kFlush);
  if (options.check) {
    if (auto checked = options.check(temp.path()); !checked)
      return WriteFailure{WriteStage::kCheck, 0, checked.error()};
  }
  if (::rename(temp.path().c_str(), target.c_str()) != 0)
    return system_failure(WriteStage::kRename);
  // The temp name no longer belongs to this write after the rename, so the destructor must not
  // unlink it.
  temp.release();
  // Make the rename itself durable; a failure here loses nothing already written.
  const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
  UniqueFd dir_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return std::nullopt;
}

}  // namespace quorvel
