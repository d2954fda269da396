/*
 * Resolves the requested path, takes the mode of the file found there and hands both with the new
 * bytes to write_whole_file. The read-back comparison goes along as a callback, so it runs on the
 * written file as one of the stages of that call. The stage reported with a failure decides the
 * wording the caller sees.
 */
#include "shell/plugins/updater/atomic_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/whole_file.h"

namespace quorvel::shell::plugins::updater {
namespace {

std::string errno_text() {
  return std::strerror(errno);
}

// Compares in pieces of up to 64 KiB, so no second full copy is held in memory. For 100,000
// expected bytes, full reads give 65,536 and 34,464, then 0 ends the loop.
Result<void> read_back_equals(const std::string& path, std::string_view expected) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return make_error("failed to read back update: " + errno_text());
  char buffer[1 << 16];
  size_t offset = 0;
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error("failed to read back update: " + errno_text());
    }
    if (n == 0) break;
    auto chunk = std::string_view(buffer, static_cast<size_t>(n));
    // The length test must come first: it catches a file that is too long and keeps offset within
    // expected, since substr throws past the end.
    if (offset + chunk.size() > expected.size() || expected.substr(offset, chunk.size()) != chunk) {
      return make_error("written update differs from the verified package");
    }
    offset += chunk.size();
  }
  // A file cut short matches in every chunk and shows only here.
  if (offset != expected.size())
    return make_error("written update differs from the verified package");
  return {};
}

}  // namespace

Result<void> replace_file_atomically(const std::filesystem::path& requested,
                                     std::string_view bytes) {
  // Replace the file a symbolic link points to, not the link.
  std::error_code ec;
  const auto target = std::filesystem::canonical(requested, ec);
  if (ec) return make_error("failed to inspect " + requested.string() + ": " + ec.message());
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    return make_error("failed to inspect " + target.string() + ": " + errno_text());
  }
  if (!S_ISREG(info.st_mode)) return make_error(target.string() + " is not a regular file");

  WholeFileOptions options;
  // Keeps the permission, set-id and sticky bits and drops the file type: 0100755 becomes 0755.
  options.mode = info.st_mode & 07777;
  options.check = [bytes](const std::string& written) { return read_back_equals(written, bytes); };
  auto failure = write_whole_file(target, bytes, options);
  if (!failure) return {};
  const std::string& why = failure->message;
  switch (failure->stage) {
    case WriteStage::kCreate:
      return make_error("failed to create update file beside " + target.string() + ": " + why);
    case WriteStage::kWrite:
      return make_error("failed to write update: " + why);
    case WriteStage::kMode:
      return make_error("failed to set the update's mode: " + why);
    case WriteStage::kFlush:
      return make_error("failed to flush update: " + why);
    // The callback's messages are already complete, so no prefix is added.
    case WriteStage::kCheck:
      return make_error(why);
    case WriteStage::kRename:
      break;
  }
  return make_error("failed to replace " + target.string() + ": " + why);
}

}  // namespace quorvel::shell::plugins::updater
