// "plugin:resources|close" {rid} -> null: drops an object the page holds by id (a store file).
// Error "resource {rid} not found" for an id that names nothing.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::resources {

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::resources
