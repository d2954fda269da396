// Writing files we own whole: the bytes go to a temp file beside the target (named and cleaned
// up as temp_files.h says), are flushed, and the temp file is renamed over the target, so a
// reader sees the old file or the new one and a failed write leaves the target as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/unique_fd.h"

namespace quorvel {

// The system's text for an errno value, as file errors show it:
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Writes all of `bytes`, retrying on interruption; false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

// Where a whole-file write stopped.
enum class WriteStage {
  kCreate,  // creating the temp file
  kWrite,   // writing the bytes
  kMode,    // giving the temp file its mode
  kFlush,   // flushing and closing it
  kCheck,   // the caller's check of the written temp file
  kRename,  // renaming it over the target
};

struct WriteFailure {
  WriteStage stage;
  int error_number = 0;  // the errno of a system call, 0 for kCheck
  std::string message;   // the check's error, or strerror of error_number
};

struct WholeFileOptions {
  // The file's mode; none keeps the mode of the file being replaced (0644 for a new one).
  std::optional<unsigned> mode;
  // Reads the flushed and closed temp file before the rename; an error stops the write.
  std::function<Result<void>(const std::string& temp_path)> check;
};

// Replaces `target` with `bytes`. On failure the target is as it was and no temp file remains.
std::optional<WriteFailure> write_whole_file(const std::filesystem::path& target,
                                             std::string_view bytes,
                                             const WholeFileOptions& options = {});

}  // namespace quorvel
