// The QUORVEL_* switches of the environment, read in one place into one record: at start of the
// process (main, for the test-automation switch) and when the app is built, after the entry has
// loaded its environment files (managed state for the setup hook, the updater and the chimes).
#pragma once

#include <optional>
#include <string>

namespace quorvel::shell {

struct EnvSwitches {
  std::optional<std::string> audio_sink;             // QUORVEL_AUDIO_SINK
  std::optional<std::string> disable_updater;        // QUORVEL_DISABLE_UPDATER
  std::optional<std::string> test_automation;        // QUORVEL_TEST_AUTOMATION
  std::optional<std::string> test_updater_endpoint;  // QUORVEL_TEST_UPDATER_ENDPOINT
  std::optional<std::string> test_updater_pubkey;    // QUORVEL_TEST_UPDATER_PUBKEY
};

// The switches as the environment holds them now; an unset variable is none.
EnvSwitches read_env_switches();

}  // namespace quorvel::shell
