#include "database/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace quorvel::database {
namespace {

std::string system_message(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Closes the descriptor and removes the temporary file unless it was renamed.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    const int rc = ::close(fd_);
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

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  std::string pattern = target.string() + ".XXXXXX.tmp";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return Error{system_message(errno)};
  TempFile temp(fd, std::string(name.data()));
  ::fchmod(fd, 0644);

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{system_message(errno)};
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return Error{system_message(errno)};
  if (temp.close() != 0) return Error{system_message(errno)};
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return Error{system_message(errno)};
  temp.keep();
  return {};
}

}  // namespace quorvel::database
