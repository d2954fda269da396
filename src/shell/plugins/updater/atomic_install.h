// Replaces an executable in one step: the new bytes are written beside it, flushed, read back
// and compared, given the old file's mode, and renamed over it. A running copy keeps its inode.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace quorvel::shell::plugins::updater {

// `target` must be an existing regular file; on failure it is left as it was.
Result<void> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quorvel::shell::plugins::updater
