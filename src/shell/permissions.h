// Permission tables for plug-in commands, resolved at build time from config/capabilities and
// config/permissions (tools/permissions_gen), and the check the bridge makes for every call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/json.h"

namespace quorvel::shell {

// Where the calling page came from.
struct PageOrigin {
  bool local = true;  // served by the shell from the asset table
  std::string url;    // the page's URL when not local

  static PageOrigin app_local() { return {true, {}}; }
  static PageOrigin remote(std::string url) { return {false, std::move(url)}; }
};

struct OriginPattern {
  bool local = true;
  std::string url_pattern;  // glob over the page URL, when remote

  friend bool operator==(const OriginPattern&, const OriginPattern&) = default;
};

struct CommandGrant {
  OriginPattern origin;
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over web-view labels
  std::optional<std::size_t> scope;   // index into the command scopes (none today)

  friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

struct ScopeValues {
  std::vector<Json> allow;
  std::vector<Json> deny;

  friend bool operator==(const ScopeValues&, const ScopeValues&) = default;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  ScopeValues scope;

  friend bool operator==(const Permission&, const Permission&) = default;
};

struct PluginManifest {
  std::vector<std::string> default_set;
  std::map<std::string, Permission> permissions;  // by identifier

  friend bool operator==(const PluginManifest&, const PluginManifest&) = default;
};

struct PermissionTables {
  std::map<std::string, PluginManifest> manifests;  // by plug-in name ("core:window")
  // Looked up on every plug-in call, by views of the command name (std::less<>).
  std::map<std::string, std::vector<CommandGrant>, std::less<>> granted;  // by command key
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;   // by command key
  std::vector<ScopeValues> command_scopes;
  std::map<std::string, ScopeValues, std::less<>> global_scopes;  // by plug-in name ("opener")

  friend bool operator==(const PermissionTables&, const PermissionTables&) = default;
};

// Who is calling: the page's window and web view and its origin.
struct Caller {
  std::string window = "main";
  std::string webview = "main";
  PageOrigin origin;
};

// What a passing plug-in call carries to its plug-in.
struct AclDecision {
  std::vector<const CommandGrant*> grants;  // matching entries, empty for program commands
  const ScopeValues* global_scope = nullptr;
};

// "*" matches any run of characters (including none); everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// The refusal text the page sees.
std::string acl_refusal(std::string_view key);

// Names that do not begin with "plugin:" pass without a look-up. A plug-in key passes when the
// denied table has no entry for it and a granted entry matches the origin and the window (or
// web view); otherwise "Command {key} not allowed by ACL".
Result<AclDecision> check_permission(const PermissionTables& tables, std::string_view key,
                                     const Caller& caller);

// True when a scope value's "url" pattern (any of the allowed ones, none of the denied ones)
// matches the URL. Used by the opener.
bool url_allowed_by_scope(const ScopeValues& scope, std::string_view url);

}  // namespace quorvel::shell
