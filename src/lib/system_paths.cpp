#include "lib/system_paths.h"

#include <cstdlib>

namespace quorvel::lib {

namespace fs = std::filesystem;

std::string system_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

Result<fs::path> executable_path() {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return make_error("failed to resolve executable path: " + system_error_text(ec));
  return path;
}

Result<fs::path> roaming_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share";
  return make_error("failed to resolve system data directory");
}

}  // namespace quorvel::lib
