/*
 * Sets one environment variable at a time and checks that a new read shows it in its own field and
 * in no other. Each row pairs a variable with a pointer to member, so one loop covers the set,
 * empty and unset states. The environment belongs to the whole process, so each pass puts back the
 * value it found.
 */
#include "shell/env_switches.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace quorvel::shell {
namespace {

TEST(EnvSwitches, EachVariableLandsInItsOwnFieldAndUnsetIsNone) {
  struct Case {
    const char* variable;
    std::optional<std::string> EnvSwitches::*field;
  };
  const Case cases[] = {
      {"QUORVEL_AUDIO_SINK", &EnvSwitches::audio_sink},
      {"QUORVEL_DISABLE_UPDATER", &EnvSwitches::disable_updater},
      {"QUORVEL_TEST_AUTOMATION", &EnvSwitches::test_automation},
      {"QUORVEL_TEST_UPDATER_ENDPOINT", &EnvSwitches::test_updater_endpoint},
      {"QUORVEL_TEST_UPDATER_PUBKEY", &EnvSwitches::test_updater_pubkey},
  };
  for (const Case& c : cases) {
    const char* before = ::getenv(c.variable);
    // Copied before the first change, since setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv(c.variable, " value of one ", 1);
    const EnvSwitches set = read_env_switches();
    // The outer spaces show that the value is not trimmed.
    EXPECT_EQ(set.*c.field, " value of one ") << c.variable;
    for (const Case& other : cases) {
      // A variable already set outside the test rightly fills its field.
      if (other.field == c.field || ::getenv(other.variable)) continue;
      EXPECT_EQ(set.*other.field, std::nullopt) << c.variable << " leaks into " << other.variable;
    }
    ::setenv(c.variable, "", 1);
    EXPECT_EQ(read_env_switches().*c.field, "") << "set but empty is kept: " << c.variable;
    ::unsetenv(c.variable);
    EXPECT_EQ(read_env_switches().*c.field, std::nullopt) << c.variable;
    if (kept) ::setenv(c.variable, kept->c_str(), 1);
  }
}

}  // namespace
}  // namespace quorvel::shell
