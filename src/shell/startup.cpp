/*
 * Builds the start-up failure texts and ends the process with a message and exit code 101.
 */
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>

namespace quorvel::shell {

void fatal_stop(std::string_view message) {
  // The length is passed explicitly because a string_view need not end in a null character.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // Skips destructors and atexit handlers.
  std::_Exit(101);
}

std::string run_failed_message(std::string_view text) {
  return "failed to run the application: " + std::string(text);
}

std::string setup_failed_message(std::string_view text) {
  return "error while running the setup hook: " + std::string(text);
}

}  // namespace quorvel::shell
