/*
 * Chooses directories from the environment and from where the program lies. The base-directory
 * functions share one lookup, which creates nothing. determine_data_dir finds the running
 * executable and passes it to determine_data_dir_for, which takes a portable folder beside it or
 * else a folder below the roaming directory, and creates what it picks.
 */
#include "shell/paths.h"

#include <cstdlib>
#include <system_error>

#include "shell/json.h"

namespace quorvel::shell {

namespace fs = std::filesystem;

namespace {

// A relative or empty value counts as unset, for HOME too, so a returned path is absolute:
// XDG_DATA_HOME=data with HOME=/home/u gives /home/u/.local/share.
Result<fs::path> xdg_dir(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
    return fs::path(value);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return fs::path(home) / fallback_below_home;
  return make_error("failed to resolve system data directory");
}

}  // namespace

Result<fs::path> roaming_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}

Result<fs::path> config_home_dir() {
  return xdg_dir("XDG_CONFIG_HOME", ".config");
}

Result<fs::path> cache_home_dir() {
  return xdg_dir("XDG_CACHE_HOME", ".cache");
}

Result<fs::path> executable_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return make_error("failed to resolve executable path: " + ec.message());
  // Once an update has replaced the file, the link names the old one as "{path} (deleted)";
  // the path itself then holds the new program, which a restart must start.
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = exe.string();
  // The suffix is cut only when nothing exists under the full name, so a program really named that
  // way keeps its path.
  if (text.ends_with(kDeleted) && !fs::exists(exe, ec)) {
    exe = text.substr(0, text.size() - kDeleted.size());
  }
  return exe;
}

Result<fs::path> determine_data_dir(std::string_view identifier) {
  ASSIGN_OR_RETURN(auto exe, executable_path());
  return determine_data_dir_for(exe, identifier);
}

Result<fs::path> determine_data_dir_for(const fs::path& executable, std::string_view identifier) {
  fs::path exe_dir = executable.parent_path();
  // A bare file name has no parent path, while /opt/q/app gives /opt/q.
  if (exe_dir.empty()) return make_error("failed to resolve executable directory");

  std::error_code ec;
  // An entry that cannot be examined counts as absent.
  bool portable = fs::exists(fs::symlink_status(exe_dir / "_PORTABLE", ec));
  if (ec) portable = false;
  // The link itself was examined, so even a dangling link named _PORTABLE counts. From here a
  // failure is returned, with no fallback to the roaming directory.
  if (portable) {
    fs::path dir = exe_dir / "data";
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
      return make_error("failed to create portable data directory: " +
                        (ec ? ec.message() : std::string("not a directory")));
    return dir;
  }

  ASSIGN_OR_RETURN(auto roaming, roaming_data_dir());
  fs::path dir = roaming / std::string(identifier);
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    return make_error("failed to create app data directory: " +
                      (ec ? ec.message() : std::string("not a directory")));
  return dir;
}

std::string data_dir_fatal_message(std::string_view inner_error) {
  return "failed to determine application data directory: " + Json(inner_error).dump();
}

}  // namespace quorvel::shell
