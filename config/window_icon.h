// The default window icon: a white rounded square holding a dark ink drop with a white check
// mark, drawn from fixed geometry.
#pragma once

#include "shell/context.h"

namespace quorvel::config {

quorvel::shell::WindowIcon default_window_icon();

}  // namespace quorvel::config
