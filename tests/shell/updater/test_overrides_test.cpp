/*
 * Checks when a replacement endpoint and public key are accepted for the updater. A table feeds
 * test_overrides arguments and switch values directly, so those rows depend on no real
 * environment, and a last test asks the same question of the running process with its actual
 * switches.
 */
#include "shell/plugins/updater/test_overrides.h"

#include <gtest/gtest.h>

namespace quorvel::shell::plugins::updater {
namespace {

TEST(UpdaterTestOverridesTest, HoldOnlyUnderTheWholeAutomationSwitch) {
  const std::vector<std::string> with_switch = {"--test-automation"};
  const std::vector<std::string> without = {"quorvel://auth/callback"};
  const char* endpoint = "http://127.0.0.1:8000/latest.json";
  const char* key = "a2V5";
  struct Case {
    const std::vector<std::string>* arguments;
    const char* automation;
    const char* endpoint;
    const char* pubkey;
    bool applies;
  };
  // The first row is the accepted combination; each later row changes one input of it, so a wrong
  // result points at a single condition. An automation value of "true" does not count as "1".
  const Case cases[] = {
      {&with_switch, "1", endpoint, key, true},      {&without, "1", endpoint, key, false},
      {&with_switch, nullptr, endpoint, key, false}, {&with_switch, "true", endpoint, key, false},
      {&with_switch, "1", nullptr, key, false},      {&with_switch, "1", endpoint, nullptr, false},
      {&with_switch, "1", "", key, false},
  };
  for (const auto& c : cases) {
    auto overrides = test_overrides(*c.arguments, c.automation, c.endpoint, c.pubkey);
    EXPECT_EQ(overrides.has_value(), c.applies)
        << (c.automation ? c.automation : "-") << " " << (c.endpoint ? c.endpoint : "-");
    // The values must come through unchanged.
    if (overrides) {
      EXPECT_EQ(overrides->endpoint, endpoint);
      EXPECT_EQ(overrides->pubkey, key);
    }
  }
}

TEST(UpdaterTestOverridesTest, ThisTestProcessHasNone) {
  // The test runs without "--test-automation", whatever its environment holds.
  EXPECT_FALSE(test_overrides_of_this_process(read_env_switches()).has_value());
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater
