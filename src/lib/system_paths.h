// The running executable and the user's roaming data folder.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace quorvel::lib {

// "failed to resolve executable path: ..." on failure.
Result<std::filesystem::path> executable_path();

// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share; fails with
// "failed to resolve system data directory".
Result<std::filesystem::path> roaming_data_folder();

// The system's text for an error code, followed by " (os error N)".
std::string system_error_text(const std::error_code& ec);

}  // namespace quorvel::lib
