/*
 * Joins a file name to the managed data directory, failing when no AppPaths is managed.
 */
#include "lib/app_data_source.h"

namespace quorvel::lib {

Result<std::filesystem::path> data_file_path(const shell::App& app, std::string_view name) {
  const auto* paths = app.try_state<database::AppPaths>();
  if (!paths) return make_error("application paths unavailable");
  return paths->data_dir / name;
}

}  // namespace quorvel::lib
