// Fatal start-up stops, worded the same by the app's entry function and by quorvel-invoke:
// the message on standard error, then exit code 101.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::shell {

[[noreturn]] void fatal_stop(std::string_view message);

// "failed to run the application: {text}" (building the app failed, e.g. a plug-in).
std::string run_failed_message(std::string_view text);
// "error while running the setup hook: {text}".
std::string setup_failed_message(std::string_view text);

}  // namespace quorvel::shell
