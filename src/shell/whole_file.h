// The shell's form of a whole-file write (common/whole_file.h): the folder is created first and
// errors name the file.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace quorvel::shell {

// Writes `bytes` to `file` whole (mode 0644, or `mode`), creating its folder; error "failed to
// write {file}: ..." or "failed to create {folder}: ...".
Result<void> write_file_whole(const std::filesystem::path& file, std::string_view bytes,
                              unsigned mode = 0644);

}  // namespace quorvel::shell
