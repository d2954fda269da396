// The test-only switch that lets WebKitWebDriver drive the app. Both must be present: the
// argument "--test-automation" and the environment variable QUORVEL_TEST_AUTOMATION=1. A
// normal start (menu, autostart, deep link) sets neither, so it can never be automated.
#pragma once

#include <string>
#include <vector>

namespace quorvel::shell::gtk {

inline constexpr const char* kAutomationArgument = "--test-automation";

// `arguments` without the program; `variable` is QUORVEL_TEST_AUTOMATION's value (see
// shell/env_switches.h) or null when unset.
bool automation_switch_on(const std::vector<std::string>& arguments, const char* variable);

}  // namespace quorvel::shell::gtk
