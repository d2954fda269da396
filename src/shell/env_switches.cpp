/*
 * Copies a fixed set of environment variables into one record, which does not follow later changes
 * to the environment.
 */
#include "shell/env_switches.h"

#include <cstdlib>

namespace quorvel::shell {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing yields an empty string, which stays distinct from an unset one.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

EnvSwitches read_env_switches() {
  EnvSwitches switches;
  switches.audio_sink = variable("QUORVEL_AUDIO_SINK");
  switches.disable_updater = variable("QUORVEL_DISABLE_UPDATER");
  switches.test_automation = variable("QUORVEL_TEST_AUTOMATION");
  switches.test_updater_endpoint = variable("QUORVEL_TEST_UPDATER_ENDPOINT");
  switches.test_updater_pubkey = variable("QUORVEL_TEST_UPDATER_PUBKEY");
  return switches;
}

}  // namespace quorvel::shell
