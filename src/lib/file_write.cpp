#include "lib/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "lib/strict_json.h"

namespace quorvel::lib {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // A folder standing where the file belongs must fail like a direct write would, not be
  // replaced by the rename.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return make_error(os_error_text(EISDIR));

  std::random_device random;
  auto temp = path;
  temp += ".tmp-" + std::to_string(random());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return make_error(os_error_text(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return make_error(os_error_text(saved));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(saved));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(saved));
  }
  return {};
}

TextFile read_text_file(const std::filesystem::path& path) {
  TextFile result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = {errno == ENOENT ? ReadFailure::Missing : ReadFailure::Other,
                    os_error_text(errno)};
    return result;
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = {ReadFailure::Other, os_error_text(errno)};
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!json::is_valid_utf8(bytes)) {
    result.error = {ReadFailure::NotUtf8, "stream did not contain valid UTF-8"};
    return result;
  }
  result.ok = true;
  result.text = std::move(bytes);
  return result;
}

}  // namespace quorvel::lib
