// What the task store needs of the application: where its data directory is.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace quorvel::database {

// The data directory chosen at start-up; registered as a managed state by the builder.
struct AppPaths {
  std::filesystem::path data_dir;
};

// The store's view of the application handle. The command layer adapts the shell's App.
class DataDirSource {
 public:
  virtual ~DataDirSource() = default;
  // The managed AppPaths, or null when none is registered.
  virtual const AppPaths* app_paths() const = 0;
  // The shell's application-data directory for the app identifier (fallback only).
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
};

}  // namespace quorvel::database
