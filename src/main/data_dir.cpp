/*
 * Chooses one of two locations and hands it to a shared helper, which creates the folder with its
 * missing parents and puts a prefix naming the location before the error text. An unknown
 * executable or roaming folder fails before anything is created.
 */
#include "main/data_dir.h"

#include "lib/system_paths.h"

namespace quorvel::entry {

namespace fs = std::filesystem;

namespace {
Result<fs::path> create_dir(const fs::path& dir, std::string_view error_prefix) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!ec && !fs::is_directory(dir)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return make_error(std::string(error_prefix) + lib::system_error_text(ec));
  return dir;
}
}  // namespace

Result<fs::path> determine_data_dir(const Result<fs::path>& executable,
                                    const std::string& identifier) {
  if (!executable) return make_error(executable.error());
  if (!executable->has_parent_path()) return make_error("failed to resolve executable directory");
  fs::path exe_dir = executable->parent_path();

  std::error_code ec;
  // The link itself is examined, so a dangling symlink counts as present, while an entry whose
  // status cannot be read counts as absent.
  if (fs::exists(fs::symlink_status(exe_dir / "_PORTABLE", ec)))
    return create_dir(exe_dir / "data", "failed to create portable data directory: ");
  auto roaming = lib::roaming_data_folder();
  if (!roaming) return roaming;
  return create_dir(*roaming / identifier, "failed to create app data directory: ");
}

}  // namespace quorvel::entry
