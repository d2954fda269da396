/*
 * Turns plug-in manifests and one capability into tables of granted commands, denied commands and
 * plug-in-wide scopes. resolve_permissions reads all manifests first, then checks the capability's
 * origins and window lists, expands its permission names into a flat list, and finally pairs the
 * commands in that list with every origin. The flat list points into the manifest table, so that
 * table must be complete before expansion and stay unchanged until the pairing is done. The first
 * error found is returned in place of the tables.
 */
#include "tools/permissions_resolve.h"

#include <functional>
#include <set>

namespace quorvel::tools {

using shell::CommandGrant;
using shell::Json;
using shell::OriginPattern;
using shell::Permission;
using shell::PermissionTables;
using shell::PluginManifest;
using shell::ScopeValues;

namespace {

// Commands are written with underscores and permission identifiers with dashes: "start_dragging"
// is granted by "allow-start-dragging".
std::string dashed(std::string s) {
  for (auto& c : s)
    if (c == '_') c = '-';
  return s;
}

// Null, which callers pass for a missing key, counts as an empty list. One element that is not a
// string fails the whole list.
Result<std::vector<std::string>> strings(const Json& value, const std::string& what) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) return make_error(what + ": expected a list of strings");
  for (const auto& v : value) {
    if (!v.is_string()) return make_error(what + ": expected a list of strings");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// Like strings(), but elements of any JSON type are kept as they are, since scope entries may be
// objects.
Result<std::vector<Json>> values(const Json& value, const std::string& what) {
  if (value.is_null()) return std::vector<Json>{};
  if (!value.is_array()) return make_error(what + ": expected a list");
  return std::vector<Json>(value.begin(), value.end());
}

// "core:window" -> "window": the name in command keys.
std::string plugin_of(const std::string& manifest) {
  return manifest.starts_with("core:") ? manifest.substr(5) : manifest;
}

// "http://localhost:1420/*": scheme, host and an optional port, then a path.
bool valid_url_pattern(const std::string& p) {
  auto scheme_end = p.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return false;
  auto host_start = scheme_end + 3;
  auto path_start = p.find('/', host_start);
  if (path_start == std::string::npos || path_start == host_start) return false;
  for (auto i = host_start; i < path_start; ++i) {
    char c = p[i];
    // The host part may hold only these characters, so a pattern with "*" in the host is refused.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':'))
      return false;
  }
  return true;
}

}  // namespace

Result<PluginManifest> read_manifest(const Json& m) {
  // The order of the checks matters: looking up a missing key with [] on a const object is
  // undefined behaviour, so contains() has to come first.
  if (!m.is_object() || !m.contains("name") || !m["name"].is_string())
    return make_error("manifest without a name");
  std::string name = m["name"].get<std::string>();
  PluginManifest manifest;
  ASSIGN_OR_RETURN(auto commands, strings(m.value("commands", Json()), name + " commands"));
  ASSIGN_OR_RETURN(auto defaults, strings(m.value("default", Json()), name + " default"));
  manifest.default_set = defaults;
  // Every command gets an allow and a deny permission without being listed for it. They are made
  // before the listed permissions, so that a clash with one of those is noticed below.
  for (const auto& c : commands) {
    std::string allow = "allow-" + dashed(c), deny = "deny-" + dashed(c);
    manifest.permissions[allow] = Permission{allow, {c}, {}, {}};
    manifest.permissions[deny] = Permission{deny, {}, {c}, {}};
  }
  for (const auto& p : m.value("permissions", Json::array())) {
    if (!p.contains("identifier") || !p["identifier"].is_string())
      return make_error(name + ": permission without an identifier");
    Permission perm;
    perm.identifier = p["identifier"].get<std::string>();
    // An absent "commands" or "scope" becomes an empty object, so the lookups in it yield null and
    // then empty lists.
    const Json cmds = p.value("commands", Json::object());
    auto allow = strings(cmds.value("allow", Json()), perm.identifier);
    auto deny = strings(cmds.value("deny", Json()), perm.identifier);
    const Json scope = p.value("scope", Json::object());
    auto scope_allow = values(scope.value("allow", Json()), perm.identifier + " scope");
    auto scope_deny = values(scope.value("deny", Json()), perm.identifier + " scope");
    if (!allow || !deny || !scope_allow || !scope_deny)
      return make_error(name + ": malformed permission " + perm.identifier);
    perm.commands_allow = *allow;
    perm.commands_deny = *deny;
    perm.scope = ScopeValues{*scope_allow, *scope_deny};
    // This also catches a listed permission that reuses a generated name, such as "allow-show"
    // next to a "show" command.
    if (manifest.permissions.contains(perm.identifier))
      return make_error(name + ": permission " + perm.identifier + " defined twice");
    manifest.permissions[perm.identifier] = std::move(perm);
  }
  // Every name in the default set must resolve (qualified names are checked on expansion).
  for (const auto& d : manifest.default_set)
    if (d.find(':') == std::string::npos && !manifest.permissions.contains(d))
      return make_error(name + ": default set names unknown permission " + d);
  return manifest;
}

// As an example, "core:window:allow-show" with the local origin and one URL pattern puts two
// entries under "plugin:window|show" in the granted table, the local one first.
Result<PermissionTables> resolve_permissions(const std::vector<Json>& manifest_files,
                                             const Json& capability) {
  PermissionTables tables;
  for (const auto& file : manifest_files) {
    ASSIGN_OR_RETURN(auto manifest, read_manifest(file));
    // The name can be read without a check because read_manifest has already refused a file
    // without one.
    std::string name = file["name"].get<std::string>();
    if (tables.manifests.contains(name)) return make_error("manifest " + name + " given twice");
    tables.manifests[name] = std::move(manifest);
  }

  // Origins in order: local first, then the remote URL patterns.
  std::vector<OriginPattern> origins;
  // A capability that does not mention "local" applies to local content.
  if (capability.value("local", true)) origins.push_back({true, {}});
  ASSIGN_OR_RETURN(auto urls,
                   strings(capability.value("remote", Json::object()).value("urls", Json()),
                           "capability remote urls"));
  for (const auto& u : urls) {
    if (!valid_url_pattern(u)) return make_error("capability: invalid URL pattern " + u);
    origins.push_back({false, u});
  }
  auto windows = strings(capability.value("windows", Json()), "capability windows");
  auto webviews = strings(capability.value("webviews", Json()), "capability webviews");
  auto granted = strings(capability.value("permissions", Json()), "capability permissions");
  if (!windows || !webviews || !granted) return make_error("capability: malformed");
  for (const auto& w : *windows)
    if (w.empty()) return make_error("capability: empty window pattern");

  // Expand names to single permissions, keeping order and repetitions (a command granted by
  // two permissions gets two sets of entries).
  std::vector<std::pair<std::string, const Permission*>> taken;
  // The function calls itself by name, hence std::function and not a plain lambda. Depth starts at
  // 0 for a name in the capability and grows by one for each set entered, so a set that contains
  // itself ends in an error at depth 17.
  std::function<Result<void>(const std::string&, const std::string&, int)> expand =
      [&](const std::string& manifest_name, const std::string& id, int depth) -> Result<void> {
    if (depth > 16) return make_error("permission sets nest too deeply at " + id);
    auto m = tables.manifests.find(manifest_name);
    if (m == tables.manifests.end()) return make_error("unknown plug-in manifest " + manifest_name);
    // "default" is the one name treated as a set; any other must be a single permission of that
    // manifest.
    if (id == "default") {
      for (const auto& member : m->second.default_set) {
        Result<void> r;
        // The split is at the last colon because manifest names may contain one:
        // "core:window:allow-show" gives "core:window" and "allow-show". A member without a colon
        // belongs to the manifest being expanded.
        if (auto colon = member.rfind(':'); colon != std::string::npos)
          r = expand(member.substr(0, colon), member.substr(colon + 1), depth + 1);
        else
          r = expand(manifest_name, member, depth + 1);
        if (!r) return r;
      }
      return {};
    }
    auto p = m->second.permissions.find(id);
    if (p == m->second.permissions.end())
      return make_error("unknown permission " + manifest_name + ":" + id);
    taken.emplace_back(manifest_name, &p->second);
    return {};
  };
  for (const auto& g : *granted) {
    auto colon = g.rfind(':');
    if (colon == std::string::npos) return make_error("permission without plug-in: " + g);
    RETURN_IF_ERROR(expand(g.substr(0, colon), g.substr(colon + 1), 0));
  }

  for (const auto& [manifest_name, perm] : taken) {
    std::string plugin = plugin_of(manifest_name);
    // Fills either table. Entries are appended, so a command reached through several permissions
    // keeps the entries of each, in the order they were taken.
    auto add = [&](auto& table, const std::string& command) {
      auto& list = table["plugin:" + plugin + "|" + command];
      for (const auto& origin : origins)
        list.push_back(CommandGrant{origin, *windows, *webviews, std::nullopt});
    };
    for (const auto& c : perm->commands_allow) add(tables.granted, c);
    for (const auto& c : perm->commands_deny) add(tables.denied, c);
    // A permission with a scope but no commands has no command key to be filed under, so its scope
    // goes to the plug-in as a whole. Several such permissions add up, because their lists are
    // appended.
    if (perm->commands_allow.empty() && perm->commands_deny.empty() &&
        (!perm->scope.allow.empty() || !perm->scope.deny.empty())) {
      auto& scope = tables.global_scopes[plugin];
      scope.allow.insert(scope.allow.end(), perm->scope.allow.begin(), perm->scope.allow.end());
      scope.deny.insert(scope.deny.end(), perm->scope.deny.begin(), perm->scope.deny.end());
    }
  }
  return tables;
}

}  // namespace quorvel::tools
