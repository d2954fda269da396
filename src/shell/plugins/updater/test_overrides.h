// Whole-app tests point the updater at a feed on 127.0.0.1 signed with a test key. The
// overrides hold only under the test-only automation switch: the variable
// QUORVEL_TEST_AUTOMATION=1 together with the argument "--test-automation", which a normal
// start (menu, autostart, deep link) never has.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/env_switches.h"

namespace quorvel::shell::plugins::updater {

struct UpdaterOverrides {
  std::string endpoint;  // QUORVEL_TEST_UPDATER_ENDPOINT
  std::string pubkey;    // QUORVEL_TEST_UPDATER_PUBKEY
};

// `arguments` without the program; the variables' values or null when unset. Nothing unless
// the switch is on and both variables are set.
std::optional<UpdaterOverrides> test_overrides(const std::vector<std::string>& arguments,
                                               const char* automation, const char* endpoint,
                                               const char* pubkey);

// The same for this process: its arguments from /proc/self/cmdline, its switches.
std::optional<UpdaterOverrides> test_overrides_of_this_process(const EnvSwitches& switches);

}  // namespace quorvel::shell::plugins::updater
