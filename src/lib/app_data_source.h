// The task store's view of the application: the managed AppPaths of the running App, or
// a fixed copy of it for threads that outlive a command (the chime).
#pragma once

#include <filesystem>
#include <optional>

#include "database/app_paths.h"
#include "shell/app.h"

namespace quorvel::lib {

class AppDataSource final : public database::DataDirSource {
 public:
  explicit AppDataSource(const shell::App& app) : app_(app) {}
  const database::AppPaths* app_paths() const override {
    return app_.try_state<database::AppPaths>();
  }
  Result<std::filesystem::path> app_data_dir() const override { return app_.app_data_dir(); }

 private:
  const shell::App& app_;
};

class FixedDataSource final : public database::DataDirSource {
 public:
  explicit FixedDataSource(std::optional<database::AppPaths> paths) : paths_(std::move(paths)) {}
  const database::AppPaths* app_paths() const override { return paths_ ? &*paths_ : nullptr; }
  Result<std::filesystem::path> app_data_dir() const override {
    return make_error("application paths unavailable");
  }

 private:
  std::optional<database::AppPaths> paths_;
};

// `name` joined to the managed data directory, or "application paths unavailable".
Result<std::filesystem::path> data_file_path(const shell::App& app, std::string_view name);

}  // namespace quorvel::lib
