// The application builder: everything the program adds to the shell (managed states, plug-ins,
// command handler, setup hook). Used by the entry function and by tools/quorvel-invoke.
#pragma once

#include <filesystem>

#include "shell/builder.h"

namespace quorvel::app {

quorvel::shell::Builder build_app(const std::filesystem::path& data_dir);

}  // namespace quorvel::app
