// Writing a file whole: into a temporary file in the same folder, then renamed into
// place, so a failed write never leaves a truncated or half-written file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::database {

// Where a failed write stopped: creating the temporary file or renaming it into place
// (kCreate), or writing and flushing the bytes (kWrite).
enum class WriteStage { kCreate, kWrite };

struct WriteFailure {
  WriteStage stage;
  std::string message;  // the system's message
};

// On failure the target is left as it was and no temporary file remains.
std::optional<WriteFailure> write_file_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes);

}  // namespace quorvel::database
