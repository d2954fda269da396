// Resolution of a capability against plug-in manifests, on small manifests.
#include "tools/permissions_resolve.h"

#include <gtest/gtest.h>

namespace quorvel::tools {
namespace {

using shell::Json;

// "core" has no commands of its own and only points at the default set of "core:window". "opener"
// adds a hand-written permission that has a scope but no commands.
std::vector<Json> manifests() {
  return {
      Json::parse(R"({"name": "core", "commands": [], "default": ["core:window:default"]})"),
      Json::parse(R"({"name": "core:window", "commands": ["show", "start_dragging", "close"],
                      "default": ["allow-show"]})"),
      Json::parse(R"({"name": "opener", "commands": ["open_url"],
                      "default": ["allow-open-url", "allow-default-urls"],
                      "permissions": [{"identifier": "allow-default-urls",
                                       "scope": {"allow": [{"url": "https://*"}]}}]})"),
  };
}

// Two origins are always present, the local one and one remote pattern, so each permission that
// names a command adds two entries for it.
Json capability(Json permissions) {
  return Json{{"local", true},
              {"remote", {{"urls", {"http://localhost:1420/*"}}}},
              {"windows", {"main"}},
              {"permissions", std::move(permissions)}};
}

TEST(ResolvePermissions, ExpandsSetsAndPairsEveryCommand) {
  auto t = resolve_permissions(manifests(), capability({"core:default", "opener:default"}));
  ASSERT_TRUE(t.ok()) << t.error();
  // Three commands with an allow and a deny permission each make 6.
  EXPECT_EQ(t->manifests.at("core:window").permissions.size(), 6u);  // allow/deny per command
  EXPECT_TRUE(t->manifests.at("core:window").permissions.contains("deny-start-dragging"));
  // core:default leads through core:window:default to allow-show, and opener:default brings
  // allow-open-url. The scope-only permission adds no command, so two keys remain.
  ASSERT_EQ(t->granted.size(), 2u);
  ASSERT_EQ(t->granted.at("plugin:window|show").size(), 2u);  // local, then the remote origin
  EXPECT_TRUE(t->granted.at("plugin:window|show")[0].origin.local);
  EXPECT_EQ(t->granted.at("plugin:window|show")[1].origin.url_pattern, "http://localhost:1420/*");
  EXPECT_TRUE(t->granted.contains("plugin:opener|open_url"));
  const std::vector<Json> expected{Json{{"url", "https://*"}}};
  EXPECT_EQ(t->global_scopes.at("opener").allow, expected);
}

TEST(ResolvePermissions, GrantedTwiceGivesTwoSetsOfEntries) {
  // allow-show is reached twice, once through the default set and once by name: 2 permissions x 2
  // origins = 4 entries. allow-start-dragging is named once and gives 2.
  auto t = resolve_permissions(manifests(), capability({"core:default", "core:window:allow-show",
                                                        "core:window:allow-start-dragging"}));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->granted.at("plugin:window|show").size(), 4u);
  EXPECT_EQ(t->granted.at("plugin:window|start_dragging").size(), 2u);
  EXPECT_FALSE(t->granted.contains("plugin:window|close"));
}

TEST(ResolvePermissions, DenyPermissionsFillTheDeniedTable) {
  // A deny permission leaves the granted table untouched; its two entries, one for each origin, go
  // to the denied table.
  auto t = resolve_permissions(manifests(), capability({"core:window:deny-close"}));
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(t->granted.empty());
  EXPECT_EQ(t->denied.at("plugin:window|close").size(), 2u);
}

TEST(ResolvePermissions, BadInputIsAnError) {
  // These three fail at different steps: a known manifest without that permission, an unknown
  // manifest, and a name that cannot be split into manifest and permission.
  EXPECT_FALSE(resolve_permissions(manifests(), capability({"core:window:allow-fly"})).ok());
  EXPECT_FALSE(resolve_permissions(manifests(), capability({"nothing:default"})).ok());
  EXPECT_FALSE(resolve_permissions(manifests(), capability({"no-colon"})).ok());
  Json bad_url = capability({"core:default"});
  // The text has no "://", so the URL check fails although the permissions are valid.
  bad_url["remote"]["urls"] = {"not a url"};
  EXPECT_FALSE(resolve_permissions(manifests(), bad_url).ok());
  // The default set names itself. The manifest itself reads without error, because qualified names
  // are looked up only on expansion, where the depth limit ends the recursion with an error.
  auto looping = manifests();
  looping.push_back(
      Json::parse(R"({"name": "loop", "commands": [], "default": ["loop:default"]})"));
  EXPECT_FALSE(resolve_permissions(looping, capability({"loop:default"})).ok());
}

}  // namespace
}  // namespace quorvel::tools
