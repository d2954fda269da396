#include "lib/app_builder.h"

#include "shell/plugins/default_builder.h"

namespace quorvel::app {

// Placeholder until the command layer lands: the shell's default builder and nothing else.
quorvel::shell::Builder build_app(const std::filesystem::path& data_dir) {
  (void)data_dir;
  return quorvel::shell::default_builder();
}

}  // namespace quorvel::app
