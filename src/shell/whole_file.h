// Writing files whole: the bytes go to a temp file in the same folder, are flushed, and the
// temp file is renamed over the target, so a reader sees the old file or the new one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::shell {

// Owns a file descriptor; closes it unless close_checked() already did.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  // Closes now and tells whether close succeeded (it reports late write errors).
  bool close_checked();

 private:
  int fd_;
};

// Removes the file at destruction unless release() was called (after the rename).
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();
  const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Writes all of `bytes`, retrying on interruption; the error is the system's text.
Result<void> write_all(int fd, std::string_view bytes);

// Writes `bytes` to `file` whole (mode 0644, or `mode`), creating its folder; error "failed to
// write {file}: ..." or "failed to create {folder}: ...".
Result<void> write_file_whole(const std::filesystem::path& file, std::string_view bytes,
                              unsigned mode = 0644);

}  // namespace quorvel::shell
