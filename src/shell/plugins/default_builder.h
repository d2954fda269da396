// The shell's default builder: a Builder with the core plug-ins (event, window, ...) already
// added, ahead of whatever the program adds.
#pragma once

#include "shell/builder.h"

namespace quorvel::shell {

Builder default_builder();

}  // namespace quorvel::shell
