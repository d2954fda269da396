/*
 * Decides whether a page may run a plug-in command and whether a URL lies within a scope.
 * check_permission tests the grants filed under the key against the caller's origin and labels,
 * and glob_match does the text comparison for both decisions. Denials are looked at first, and a
 * plug-in key or URL that matches nothing is refused. The decision returned points into the
 * tables, so they must outlive it unchanged.
 */
#include "shell/permissions.h"

namespace quorvel::shell {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with single backtrack point: linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and matching restarts behind it. For "a*c" and
      // "abc", c fails against b, mark goes from 1 to 2, and c then matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string acl_refusal(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

namespace {

bool origin_matches(const OriginPattern& pattern, const PageOrigin& origin) {
  if (pattern.local) return origin.local;
  return !origin.local && glob_match(pattern.url_pattern, origin.url);
}

bool grant_matches(const CommandGrant& grant, const Caller& caller) {
  // The origin must match in any case; after that one hit in either list is enough, and a grant
  // with both lists empty matches nobody.
  if (!origin_matches(grant.origin, caller.origin)) return false;
  for (const auto& w : grant.windows)
    if (glob_match(w, caller.window)) return true;
  for (const auto& v : grant.webviews)
    if (glob_match(v, caller.webview)) return true;
  return false;
}

constexpr std::string_view kPluginPrefix = "plugin:";

}  // namespace

Result<AclDecision> check_permission(const PermissionTables& tables, std::string_view key,
                                     const Caller& caller) {
  AclDecision decision;
  if (!key.starts_with(kPluginPrefix)) return decision;

  if (auto denied = tables.denied.find(key); denied != tables.denied.end()) {
    // A denial refuses only the callers its entries match; others go on to the granted table.
    for (const auto& grant : denied->second)
      if (grant_matches(grant, caller)) return make_error(acl_refusal(key));
  }
  auto granted = tables.granted.find(key);
  if (granted == tables.granted.end()) return make_error(acl_refusal(key));
  for (const auto& grant : granted->second)
    if (grant_matches(grant, caller)) decision.grants.push_back(&grant);
  if (decision.grants.empty()) return make_error(acl_refusal(key));

  // For "plugin:opener|open" the scope is looked up under "opener"; without a bar, the whole rest
  // is the name.
  std::string_view rest = key.substr(kPluginPrefix.size());
  if (auto scope = tables.global_scopes.find(rest.substr(0, rest.find('|')));
      scope != tables.global_scopes.end())
    decision.global_scope = &scope->second;
  return decision;
}

bool url_allowed_by_scope(const ScopeValues& scope, std::string_view url) {
  auto matches = [&](const Json& value) {
    if (!value.is_object()) return false;
    auto it = value.find("url");
    return it != value.end() && it->is_string() && glob_match(it->get<std::string>(), url);
  };
  for (const auto& d : scope.deny)
    if (matches(d)) return false;
  for (const auto& a : scope.allow)
    if (matches(a)) return true;
  return false;
}

}  // namespace quorvel::shell
