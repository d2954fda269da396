// Where the native side keeps its files: "data" beside the executable when a "_PORTABLE"
// entry stands there, else the roaming data folder joined with the application
// identifier. The folder is created.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace quorvel::entry {

Result<std::filesystem::path> determine_data_dir(const Result<std::filesystem::path>& executable,
                                                 const std::string& identifier);

}  // namespace quorvel::entry
