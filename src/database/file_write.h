// Writing a file whole: into a temporary file in the same folder, then renamed into
// place, so a failed write never leaves a truncated or half-written file.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace quorvel::database {

// On failure the error is the system's message; the target is left as it was.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quorvel::database
