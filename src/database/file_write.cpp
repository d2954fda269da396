/*
 * Replaces a file by writing a temporary one in the same folder, syncing and closing it, and
 * renaming it over the target. TempFile owns both the descriptor and the path, so a return at a
 * failed step closes and deletes what was made. The directory is synced last, after the target is
 * already in place.
 */
#include "database/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/temp_files.h"

namespace quorvel::database {
std::string system_message(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

namespace {

// Closes the descriptor and removes the temporary file unless it was renamed.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    // Until keep() is called the file counts as unfinished and is removed.
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    const int rc = ::close(fd_);
    // The descriptor is forgotten even when close fails; closing the same number again could hit a
    // file opened since by another thread.
    fd_ = -1;
    return rc;
  }
  void keep() { kept_ = true; }

 private:
  int fd_;
  std::string path_;
  bool kept_ = false;
};

}  // namespace

std::optional<WriteFailure> write_file_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes) {
  // Reads errno at the moment of the call, so it must directly follow the failed system call. The
  // message is built before TempFile's destructor runs its own calls.
  auto failed = [](WriteStage stage) {
    return std::optional<WriteFailure>(WriteFailure{stage, system_message(errno)});
  };
  remove_stale_temp_files(target);
  std::string name = temp_file_template(target);
  const int fd = create_temp_file(name);
  if (fd < 0) return failed(WriteStage::kCreate);
  TempFile temp(fd, std::move(name));
  // Keep the mode of the file being replaced; a new file is readable like others we write.
  struct stat existing {};
  ::fchmod(fd, ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(WriteStage::kWrite);
    }
    // A write may be partial: with 10 bytes to go and 4 taken, the next pass starts at offset 4.
    done += static_cast<std::size_t>(n);
  }
  // Without this sync a crash after the rename could leave the target name on missing data.
  if (::fsync(fd) != 0) return failed(WriteStage::kWrite);
  if (temp.close() != 0) return failed(WriteStage::kWrite);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return failed(WriteStage::kCreate);
  // Must follow a successful rename; called earlier, a failed rename would leave the temporary
  // file behind.
  temp.keep();
  // Make the rename itself durable; a failure here loses nothing already written.
  const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return std::nullopt;
}

}  // namespace quorvel::database
