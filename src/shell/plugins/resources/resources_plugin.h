// "plugin:resources|close" {rid}: releases a resource a plug-in handed to the page.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::resources {

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::resources
