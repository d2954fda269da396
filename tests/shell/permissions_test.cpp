// The permission tables resolved from config/ and the check the bridge makes.
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include "config/generate_context.h"
#include "quorvel_test_site_assets.h"

namespace quorvel::shell {
namespace {

// The context is built on first use and then shared, which is sound because the tests take the
// tables by const reference and only read them.
const PermissionTables& tables() {
  static const AppContext context = config::build_context(quorvel::test_site::asset_table());
  return context.permissions;
}

const Caller kMain{"main", "main", PageOrigin::app_local()};

TEST(PermissionTables, ResolvedSizes) {
  const auto& t = tables();
  EXPECT_EQ(t.manifests.size(), 18u);
  std::size_t permissions = 0;
  for (const auto& [name, m] : t.manifests) permissions += m.permissions.size();
  EXPECT_EQ(permissions, 441u);
  EXPECT_EQ(t.granted.size(), 136u);
  std::size_t entries = 0, twice = 0;
  for (const auto& [key, grants] : t.granted) {
    entries += grants.size();
    // A single grant of a key yields three entries, one per origin: the app's own pages and the
    // two development server addresses. A key granted twice holds that set twice, hence six. Their
    // order is fixed, and the checks on the first three entries below depend on it.
    ASSERT_TRUE(grants.size() == 3 || grants.size() == 6) << key;
    if (grants.size() == 6) ++twice;
    for (const auto& g : grants) {
      // The star alone already covers any label, which is why a window called settings gets the
      // same answers as main further down.
      EXPECT_EQ(g.windows, (std::vector<std::string>{"*", "main"}));
      EXPECT_TRUE(g.webviews.empty());
    }
    EXPECT_TRUE(grants[0].origin.local);
    EXPECT_EQ(grants[1].origin.url_pattern, "http://localhost:1420/*");
    EXPECT_EQ(grants[2].origin.url_pattern, "http://127.0.0.1:1420/*");
  }
  // 118 keys with three entries and 18 with six give 354 + 108 = 462, so this total and the two
  // counts around it must change together.
  EXPECT_EQ(entries, 462u);
  EXPECT_EQ(twice, 18u);
  EXPECT_TRUE(t.denied.empty());
  EXPECT_TRUE(t.command_scopes.empty());
  ASSERT_EQ(t.global_scopes.size(), 1u);
  EXPECT_EQ(t.global_scopes.at("opener").allow.size(), 4u);
}

struct Case {
  std::string key;
  bool passes;
};

TEST(PermissionCheck, PageOfMainFromTheAssetTable) {
  // Granted and refused commands of the same plug-in stand side by side, since a grant covers a
  // command and not its plug-in: open_url passes while open_path does not. The last rows are
  // incomplete keys; they still begin with the plug-in prefix, so they are looked up and refused.
  const std::vector<Case> cases = {
      {"plugin:window|close", false},
      {"plugin:window|minimize", false},
      {"plugin:window|toggle_maximize", false},
      {"plugin:window|set_always_on_top", false},
      {"plugin:window|hide", false},
      {"plugin:window|start_dragging", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|inner_size", true},
      {"plugin:window|set_size", true},
      {"plugin:window|unminimize", true},
      {"plugin:deep-link|get_current", false},
      {"plugin:deep-link|register", false},
      {"plugin:global-shortcut|register", false},
      {"plugin:mcp|eval_js", false},
      {"plugin:opener|open_url", true},
      {"plugin:opener|open_path", false},
      {"plugin:opener|reveal_item_in_dir", true},
      {"plugin:webview|create_webview", false},
      {"plugin:webview|internal_toggle_devtools", true},
      {"plugin:app|default_window_icon", false},
      {"plugin:app|shell_version", true},
      {"plugin:updater|install", true},
      {"plugin:autostart|enable", true},
      {"plugin:notification|request_permission", true},
      {"plugin:store|values", true},
      {"plugin:store|set", true},
      {"plugin:event|emit_to", true},
      {"plugin:path|resolve_directory", true},
      {"plugin:resources|close", true},
      {"plugin:window|Start_dragging", false},  // letter case counts
      {"plugin:window|", false},
      {"plugin:", false},
  };
  for (const auto& c : cases) {
    auto result = check_permission(tables(), c.key, kMain);
    EXPECT_EQ(result.ok(), c.passes) << c.key;
    if (!c.passes) {
      // The error repeats the key exactly as it was asked for, incomplete ones included.
      EXPECT_EQ(result.error(), "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(PermissionCheck, ProgramCommandsPassWithoutLookUp) {
  Caller foreign{"x", "x", PageOrigin::remote("https://evil.example/")};
  // Only keys that begin with exactly plugin: are looked up in the tables. The capitalised one and
  // the empty one therefore count as the program's own commands and pass for a remote page too,
  // with no grants attached.
  for (const char* name : {"get_tasks", "no_such_command", "Plugin:window|close", ""}) {
    auto result = check_permission(tables(), name, foreign);
    ASSERT_TRUE(result.ok()) << name;
    EXPECT_TRUE(result->grants.empty());
  }
}

TEST(PermissionCheck, OriginsOfTheDevelopmentServerPassOthersAreRefused) {
  // Scheme, host and port must all match, and a slash must follow the port, so a longer host name
  // that merely starts with the permitted text fails. The last two rows carry a permitted address
  // in the query or the path, which shows that matching starts at the beginning of the URL.
  const std::vector<std::pair<std::string, bool>> origins = {
      {"http://localhost:1420/", true},
      {"http://localhost:1420/auth/callback?x=1", true},
      {"http://127.0.0.1:1420/index.html", true},
      {"http://localhost:1421/", false},
      {"https://localhost:1420/", false},
      {"http://localhost/", false},
      {"http://127.0.0.2:1420/", false},
      {"http://localhost:1420.evil.example/", false},
      {"https://evil.example/?http://localhost:1420/", false},
      {"http://evil.example/http://localhost:1420/", false},
  };
  for (const auto& [url, passes] : origins) {
    Caller caller{"main", "main", PageOrigin::remote(url)};
    EXPECT_EQ(check_permission(tables(), "plugin:store|get", caller).ok(), passes) << url;
    EXPECT_EQ(check_permission(tables(), "plugin:window|start_dragging", caller).ok(), passes)
        << url;
  }
}

TEST(PermissionCheck, AnyWindowLabelGetsTheSameGrants) {
  Caller other{"settings", "settings", PageOrigin::app_local()};
  EXPECT_TRUE(check_permission(tables(), "plugin:store|get", other).ok());
  EXPECT_FALSE(check_permission(tables(), "plugin:window|close", other).ok());
}

TEST(PermissionCheck, TwiceGrantedBehavesLikeOnce) {
  auto twice = check_permission(tables(), "plugin:store|get", kMain);
  auto once = check_permission(tables(), "plugin:store|keys", kMain);
  ASSERT_TRUE(twice.ok() && once.ok());
  // The result keeps only the grants that match the caller. Of the six entries for get, two are
  // for local pages; of the three for keys, one is.
  EXPECT_EQ(twice->grants.size(), 2u);
  EXPECT_EQ(once->grants.size(), 1u);
}

TEST(PermissionCheck, OpenerCarriesItsGlobalScope) {
  auto result = check_permission(tables(), "plugin:opener|open_url", kMain);
  ASSERT_TRUE(result.ok());
  // The scope is handed out as a pointer, null when the plug-in has none, as the store shows
  // below; test it before use.
  ASSERT_NE(result->global_scope, nullptr);
  const std::vector<std::pair<std::string, bool>> urls = {
      {"mailto:someone@example.com", true}, {"tel:+123", true},
      {"http://example.com", true},         {"https://example.com/a?b", true},
      {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
      {"HTTPS://example.com", false},       {"ftp://example.com", false},
  };
  for (const auto& [url, allowed] : urls)
    EXPECT_EQ(url_allowed_by_scope(*result->global_scope, url), allowed) << url;
  auto store = check_permission(tables(), "plugin:store|get", kMain);
  EXPECT_EQ(store->global_scope, nullptr);
}

TEST(Glob, StarMatchesAnyRun) {
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("*", "main"));
  EXPECT_TRUE(glob_match("main", "main"));
  // The pattern has to cover the whole text, not just a prefix of it.
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
  // Both stars find a run here, but the literal c after the second has nothing left to match.
  EXPECT_FALSE(glob_match("a*b*c", "aXXbYY"));
  EXPECT_TRUE(glob_match("**", "x"));
  EXPECT_FALSE(glob_match("", "x"));
}

}  // namespace
}  // namespace quorvel::shell
