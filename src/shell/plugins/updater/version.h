// Semantic versions of releases: parsing and precedence (build metadata is ignored).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quorvel::shell::plugins::updater {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
  std::string build;
};

// Accepts "MAJOR.MINOR.PATCH[-pre][+build]", with an optional leading "v".
Result<SemanticVersion> parse_version(std::string_view text);

// Negative, zero or positive as `a` precedes, equals or follows `b`.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace quorvel::shell::plugins::updater
