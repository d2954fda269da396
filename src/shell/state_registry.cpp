/*
 * Holds the non-template parts of the state registry: the missing-state text and the fatal stop
 * for a type registered twice.
 */
#include "shell/state_registry.h"

#include <cstdio>
#include <cstdlib>

namespace quorvel::shell {

std::string state_not_managed(std::string_view key, std::string_view command) {
  return "state not managed for field `" + std::string(key) + "` on command `" +
         std::string(command) + "`. You must call `.manage()` before using this command";
}

void fatal_state_managed_twice(std::string_view type_name) {
  std::fprintf(stderr, "state for type '%.*s' is already managed\n",
               static_cast<int>(type_name.size()), type_name.data());
  std::fflush(stderr);
  // Ends the process at once without running destructors, so manage never returns a reference to
  // the rejected duplicate.
  std::_Exit(101);
}

}  // namespace quorvel::shell
