/*
 * Decides whether the updater's endpoint and key are replaced for a test run. The process-level
 * function gathers the arguments and switches, and test_overrides applies the rule to plain
 * values, so the rule can be exercised without a real process. Any unmet condition gives nullopt.
 */
#include "shell/plugins/updater/test_overrides.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace quorvel::shell::plugins::updater {

std::optional<UpdaterOverrides> test_overrides(const std::vector<std::string>& arguments,
                                               const char* automation, const char* endpoint,
                                               const char* pubkey) {
  // Only the exact text "1" counts, and the argument below must match whole, so
  // "--test-automation=1" does not turn the switch on.
  if (!automation || std::string_view(automation) != "1") return std::nullopt;
  if (std::find(arguments.begin(), arguments.end(), "--test-automation") == arguments.end()) {
    return std::nullopt;
  }
  if (!endpoint || !*endpoint || !pubkey || !*pubkey) return std::nullopt;
  return UpdaterOverrides{endpoint, pubkey};
}

std::optional<UpdaterOverrides> test_overrides_of_this_process(const EnvSwitches& switches) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string_view rest = raw;
  // The kernel ends each argument with a NUL: "app\0--test-automation\0" gives two entries. An
  // unreadable file gives none, so the overrides stay off.
  while (!rest.empty()) {
    auto end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program
  auto text = [](const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
  };
  return test_overrides(arguments, text(switches.test_automation),
                        text(switches.test_updater_endpoint), text(switches.test_updater_pubkey));
}

}  // namespace quorvel::shell::plugins::updater
