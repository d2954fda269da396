#include "shell/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/temp_files.h"

namespace quorvel::shell {

namespace fs = std::filesystem;

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool UniqueFd::close_checked() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> write_file_whole(const fs::path& file, std::string_view bytes, unsigned mode) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    return make_error("failed to create " + file.parent_path().string() + ": " + ec.message());
  auto failed = [&file](const std::string& why) {
    return make_error("failed to write " + file.string() + ": " + why);
  };
  remove_stale_temp_files(file);
  std::string pattern = temp_file_template(file);
  UniqueFd fd(create_temp_file(pattern));
  if (fd.get() < 0) return failed(std::strerror(errno));
  TempFile temp(std::move(pattern));
  // The temp file starts owner-only, so no other user can read it before the mode is set.
  if (auto written = write_all(fd.get(), bytes); !written) return failed(written.error());
  ::fchmod(fd.get(), static_cast<mode_t>(mode));
  if (::fsync(fd.get()) != 0 || !fd.close_checked()) return failed(std::strerror(errno));
  if (::rename(temp.path().c_str(), file.c_str()) != 0) return failed(std::strerror(errno));
  temp.release();
  return {};
}

}  // namespace quorvel::shell
