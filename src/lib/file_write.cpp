/*
 * Whole-file reading and writing that reports failures as values with the system's error text.
 * Writing refuses a folder and leaves the replacement to write_whole_file; reading gathers the
 * bytes and accepts them only as valid UTF-8.
 */
#include "lib/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/utf8.h"

namespace quorvel::lib {

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // A folder standing where the file belongs must fail like a direct write would, not be
  // replaced by the rename.
  std::error_code ec;
  // A failed check reads as "not a folder", so the write goes ahead and reports its own error.
  if (std::filesystem::is_directory(path, ec)) return make_error(os_error_text(EISDIR));
  if (auto failure = write_whole_file(path, bytes))
    return make_error(os_error_text(failure->error_number));
  return {};
}

TextFile read_text_file(const std::filesystem::path& path) {
  TextFile result;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Missing is kept apart from other failures so that a caller can tell an absent file from an
    // unreadable one.
    result.error = {errno == ENOENT ? ReadFailure::Missing : ReadFailure::Other,
                    os_error_text(errno)};
    return result;
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by trying again.
      if (errno == EINTR) continue;
      result.error = {ReadFailure::Other, os_error_text(errno)};
      return result;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // Checked on the joined bytes, since a multi-byte character may straddle two reads.
  if (!is_valid_utf8(bytes)) {
    result.error = {ReadFailure::NotUtf8, "stream did not contain valid UTF-8"};
    return result;
  }
  result.ok = true;
  result.text = std::move(bytes);
  return result;
}

}  // namespace quorvel::lib
