// The application context built from config/.
#include <gtest/gtest.h>
#include <sodium.h>

#include "config/generate_context.h"
#include "quorvel_test_site_assets.h"

namespace quorvel::shell {
namespace {

// Builds a new context on each call, so a test that keeps pointers or references into one holds it
// in a local first.
AppContext context() {
  return config::build_context(quorvel::test_site::asset_table());
}

TEST(Context, Identity) {
  AppContext c = context();
  EXPECT_EQ(c.product_name, "Quorvel");
  EXPECT_EQ(c.version, "0.6.15");
  EXPECT_EQ(c.identifier, "app.quorvel.desktop");
  EXPECT_EQ(c.package.name, "Quorvel");
  EXPECT_EQ(c.package.version, (SemanticVersion{0, 6, 15, "", ""}));
  EXPECT_EQ(c.package.description, "Quorvel desktop app");
  EXPECT_EQ(c.package.crate_name, "quorvel");
  EXPECT_FALSE(c.with_global_api);
  EXPECT_EQ(c.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(c.build.frontend_dist, "../build");
  EXPECT_FALSE(c.security.csp.has_value());
  EXPECT_FALSE(c.security.asset_protocol_enabled);
  EXPECT_EQ(c.bundle.icons.size(), 7u);
}

TEST(Context, MainWindowDefinition) {
  AppContext c = context();
  // Stops the test unless there is exactly one window, so a second definition can't slip in beside
  // "main".
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowDefinition* w = c.window_definition("main");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->create);
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->title, "Quorvel");
  EXPECT_EQ(w->width, 400);
  EXPECT_EQ(w->height, 600);
  EXPECT_EQ(w->min_width, 400);
  EXPECT_EQ(w->min_height, 400);
  // An unset limit or position is an empty optional, which differs from a stored 0.
  EXPECT_FALSE(w->max_width.has_value());
  EXPECT_FALSE(w->x.has_value());
  EXPECT_TRUE(w->center);
  EXPECT_TRUE(w->transparent);
  EXPECT_FALSE(w->decorations);
  EXPECT_TRUE(w->shadow);
  EXPECT_FALSE(w->always_on_top);
  EXPECT_TRUE(w->devtools);
  EXPECT_FALSE(w->zoom_hotkeys_enabled);
  EXPECT_FALSE(w->use_https_scheme);
}

TEST(Context, OnlyTheSignInStoreIsProtected) {
  // Compares the whole list, so a further protected store fails here as well as a missing one.
  EXPECT_EQ(context().protected_stores, std::vector<std::string>{"auth.json"});
}

TEST(Context, PluginConfiguration) {
  AppContext c = context();
  ASSERT_EQ(c.plugins.size(), 2u);
  EXPECT_EQ(c.plugins.begin().key(), "deep-link");
  EXPECT_EQ(c.plugin_config("deep-link"), (Json{{"desktop", {{"schemes", {"quorvel"}}}}}));
  const Json& updater = c.plugin_config("updater");
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  std::string endpoint = updater["endpoints"][0];
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/storage/v1/object/public/quorvel-updates/latest.json"));
  std::string key = updater["pubkey"];
  // 152 base64 characters decode to at most 152 / 4 * 3 = 114 bytes, so the buffer below has room
  // to spare.
  ASSERT_EQ(key.size(), 152u);
  unsigned char decoded[152];
  std::size_t length = 0;
  // No characters are set to be ignored and no end pointer is passed, so the call succeeds only if
  // the entire text is valid base64.
  ASSERT_EQ(sodium_base642bin(decoded, sizeof decoded, key.data(), key.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  std::string text(reinterpret_cast<char*>(decoded), length);
  // The decoded key is itself a small text of two lines, a comment and then the key, each ended by
  // a newline.
  EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  // A plugin without configuration yields a null value instead of an error.
  EXPECT_TRUE(c.plugin_config("store").is_null());
}

TEST(Context, DefaultWindowIcon) {
  AppContext c = context();
  const WindowIcon& icon = c.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 * 32 pixels of 4 bytes each.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The corners are pixels 0, 31, 992 and 1023; offset 3 within a pixel is its alpha, so 0 means
  // fully transparent.
  for (int corner : {0, 31, 31 * 32, 32 * 32 - 1}) EXPECT_EQ(icon.rgba[corner * 4 + 3], 0);
  // Row 20, column 8 is pixel 648, which starts at byte 2592.
  const std::uint8_t* centre = &icon.rgba[(20 * 32 + 8) * 4];  // inside the drop, left of the check
  EXPECT_EQ(centre[3], 255);
  EXPECT_LT(centre[0], 64);
}

TEST(Context, BuildingTwiceGivesEqualContexts) {
  // Two separate builds are compared, so a value that changes from call to call would show up
  // here.
  EXPECT_EQ(context(), context());
}

}  // namespace
}  // namespace quorvel::shell
