// Writing files we own: whole, through a temporary file in the same folder that is
// renamed into place, so a failure never leaves a half-written file behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/whole_file.h"

namespace quorvel::lib {

// Replaces the file at `path` with `bytes` (common/whole_file.h); the error is the system's
// text, followed by " (os error N)".
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

enum class ReadFailure { Missing, NotUtf8, Other };
struct ReadError {
  ReadFailure kind;
  std::string message;  // "stream did not contain valid UTF-8" or the system's text
};

// Reads a whole file and checks that it is UTF-8 text.
struct TextFile {
  bool ok = false;
  std::string text;
  ReadError error{ReadFailure::Other, {}};
};
TextFile read_text_file(const std::filesystem::path& path);

}  // namespace quorvel::lib
