/*
 * Parses version texts into SemanticVersion and orders them by precedence. parse_version cuts the
 * text from the right, first build, then pre-release, then the three core numbers, and rejects it
 * at the first malformed part. compare_versions relies on that validation: its identifier
 * comparison is correct only for numbers without leading zeros.
 */
#include "shell/plugins/updater/version.h"

#include <algorithm>
#include <charconv>

namespace quorvel::shell::plugins::updater {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // Refuses leading zeros, so "0" passes and "01" does not. A value above the uint64 range, such
  // as 18446744073709551616, makes from_chars report an error.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Empty parts are kept, so "1..2" gives three and an empty text gives one; callers then reject
// them. The views point into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  while (true) {
    auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

int compare_identifiers(const std::string& a, const std::string& b) {
  bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) {
    // Without leading zeros the longer number is the larger, so 9 ranks below 10 and numbers of
    // any length compare without overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  if (a_num != b_num) return a_num ? -1 : 1;  // numeric identifiers rank lower
  return a.compare(b);
}

}  // namespace

Result<SemanticVersion> parse_version(std::string_view text) {
  auto invalid = [&] { return make_error("invalid version \"" + std::string(text) + "\""); };
  std::string_view rest = text;
  if (rest.starts_with('v')) rest.remove_prefix(1);
  SemanticVersion v;
  // The build is cut off before the dash search because it may hold dashes itself: in "1.2.3+a-b"
  // there is no pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = rest.substr(plus + 1);
    for (auto part : split_dots(build)) {
      if (!identifier_chars(part)) return invalid();
    }
    v.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates, so "1.0.0-x-y.2" has the pre-release identifiers "x-y" and "2".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split_dots(rest.substr(dash + 1))) {
      if (!identifier_chars(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) {
        return invalid();
      }
      v.prerelease.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split_dots(rest);
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch)) {
    return invalid();
  }
  return v;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release follows every pre-release of the same core version.
  if (a.prerelease.empty() != b.prerelease.empty()) return a.prerelease.empty() ? 1 : -1;
  auto n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0)
      return c < 0 ? -1 : 1;
  }
  // With equal leading identifiers the shorter list comes first: 1.0.0-rc precedes 1.0.0-rc.1.
  if (a.prerelease.size() != b.prerelease.size())
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
  return 0;
}

}  // namespace quorvel::shell::plugins::updater
