/*
 * Drives the opener, autostart, deep-link, app and path plugins through a harness that grants each
 * test a chosen list of commands. Calls go in by command name and come back as a value or an error
 * text, while opened addresses and emitted events are read from the harness's backend. Refusals
 * are checked at two levels: commands missing from the list fail with the ACL message, and granted
 * ones can still be turned down by the plugin itself. A few helpers for desktop entries, link
 * arguments and object paths are called directly.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "plugin_harness.h"
#include "shell/plugins/app/app_plugin.h"
#include "shell/plugins/autostart/autostart_plugin.h"
#include "shell/plugins/deep-link/deep_link_plugin.h"
#include "shell/plugins/deep-link/single_instance.h"
#include "shell/plugins/event/event_plugin.h"
#include "shell/plugins/opener/opener_plugin.h"
#include "shell/plugins/path/path_plugin.h"

namespace quorvel::shell::testing {
namespace {

namespace fs = std::filesystem;

// Calls the factories from left to right, so the plugins stand in argument order. They are pushed
// one at a time because unique_ptr cannot be copied out of an initializer list.
template <typename... Factories>
std::vector<std::unique_ptr<Plugin>> make(Factories... factories) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  (plugins.push_back(factories()), ...);
  return plugins;
}

TEST(OpenerPlugin, OpensOnlyUrlsInsideItsScope) {
  TempHome home;
  PluginHarness harness(make([] { return plugins::opener::create(); }),
                        {"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"});
  struct Case {
    const char* url;
    bool opens;
  };
  // Web, mail and phone addresses open; file, ftp and javascript ones are refused with the address
  // repeated in the error.
  for (const Case& c : {Case{"https://example.com/a", true}, Case{"http://example.com", true},
                        Case{"mailto:me@example.com", true}, Case{"tel:+123", true},
                        Case{"file:///etc/passwd", false}, Case{"ftp://example.com", false},
                        Case{"javascript:alert(1)", false}}) {
    auto answer = harness.call("plugin:opener|open_url", {{"url", c.url}});
    EXPECT_EQ(answer.ok, c.opens) << c.url << " " << answer.error;
    if (!c.opens) {
      EXPECT_EQ(answer.error, std::string("not allowed to open url ") + c.url);
    }
  }
  // Holds just the four allowed addresses, in call order, so a refused one did not reach the
  // backend even though its call returned an error.
  EXPECT_EQ(harness.backend().opened(),
            (std::vector<std::string>{"https://example.com/a", "http://example.com",
                                      "mailto:me@example.com", "tel:+123"}));
}

TEST(OpenerPlugin, OpenPathIsRefusedByThePermissionTablesBeforeItRuns) {
  TempHome home;
  PluginHarness harness(make([] { return plugins::opener::create(); }), {"plugin:opener|open_url"});
  auto answer = harness.call("plugin:opener|open_path", {{"path", home.root().string()}});
  EXPECT_FALSE(answer.ok);
  // This text differs from the opener's own "not allowed to open url", which shows that the
  // refusal came from the permission check and not from the plugin.
  EXPECT_EQ(answer.error, "Command plugin:opener|open_path not allowed by ACL");
  EXPECT_TRUE(harness.backend().opened().empty());
}

TEST(OpenerPlugin, RevealRefusesMissingItems) {
  TempHome home;
  PluginHarness harness(make([] { return plugins::opener::create(); }),
                        {"plugin:opener|reveal_item_in_dir"});
  auto answer =
      harness.call("plugin:opener|reveal_item_in_dir", {{"path", (home.root() / "nope").string()}});
  EXPECT_FALSE(answer.ok);
  // Only part of the message is compared, since the path in it changes with the temporary home.
  EXPECT_NE(answer.error.find("no such file or folder"), std::string::npos);
}

TEST(AutostartPlugin, EnableWritesTheEntryAndDisableRemovesIt) {
  TempHome home;
  PluginHarness harness(
      make([] { return plugins::autostart::create(); }),
      {"plugin:autostart|enable", "plugin:autostart|disable", "plugin:autostart|is_enabled"});
  const fs::path entry = home.config() / "autostart" / "Quorvel.desktop";
  // No entry file exists yet, and that reads as off and not as an error.
  EXPECT_EQ(harness.call("plugin:autostart|is_enabled").value, false);
  ASSERT_TRUE(harness.call("plugin:autostart|enable").ok);
  ASSERT_TRUE(fs::exists(entry));
  std::ifstream in(entry);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function named text.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  // The entry must start the program that is running, which here is the test binary, so the
  // expected path is read from /proc/self/exe.
  EXPECT_NE(text.find("Exec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"),
            std::string::npos);
  EXPECT_EQ(harness.call("plugin:autostart|is_enabled").value, true);
  ASSERT_TRUE(harness.call("plugin:autostart|disable").ok);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(harness.call("plugin:autostart|is_enabled").value, false);
  EXPECT_TRUE(harness.call("plugin:autostart|disable").ok);  // already off
}

TEST(AutostartEntry, ExecQuotesWhatTheDesktopEntryRulesReserve) {
  EXPECT_EQ(plugins::autostart::desktop_exec("/opt/Quorvel App/quorvel"),
            "\"/opt/Quorvel App/quorvel\"");
  // Two layers of escaping add up. Quoting puts a backslash before $, `, " and \, then the string
  // rules of the entry double every backslash. So $ ends up behind two backslashes, and a single
  // backslash becomes four. A percent sign is doubled instead, because % starts a field code in
  // Exec.
  EXPECT_EQ(plugins::autostart::desktop_exec("/a/$b`c\"d\\e%f"),
            "\"/a/\\\\$b\\\\`c\\\\\"d\\\\\\\\e%%f\"");
  // An entry with neither off switch counts as enabled. Either Hidden=true or the GNOME key set to
  // false turns it off, and empty text counts as off too.
  EXPECT_TRUE(plugins::autostart::entry_enabled("[Desktop Entry]\nExec=x\n"));
  EXPECT_FALSE(plugins::autostart::entry_enabled("[Desktop Entry]\nHidden=true\n"));
  EXPECT_FALSE(
      plugins::autostart::entry_enabled("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"));
  EXPECT_FALSE(plugins::autostart::entry_enabled(""));
}

// Keeps one payload per emitted event, in order, so a link sent twice would show up as two
// elements.
std::vector<Json> new_url_payloads(PluginHarness& harness) {
  std::vector<Json> payloads;
  for (const auto& event : harness.backend().emitted()) {
    if (event.event == "deep-link://new-url") payloads.push_back(event.payload);
  }
  return payloads;
}

TEST(DeepLinkPlugin, StartUpLinksAreHeldUntilThePageListensThenSentOnce) {
  TempHome home;
  // Of the five arguments two are links: the scheme matches in any letter case and does not need
  // "//" after the colon. The flag, the https address and the other scheme are passed over.
  PluginHarness harness(make([] { return plugins::event::create(); },
                             [] {
                               return plugins::deep_link::create({"--flag", "https://x.test",
                                                                  "QUORVEL://auth/callback#a=1",
                                                                  "quorvel:second", "other:x"});
                             }),
                        {"plugin:deep-link|get_current", "plugin:event|listen"});
  const Json links = {"QUORVEL://auth/callback#a=1", "quorvel:second"};
  auto current = harness.call("plugin:deep-link|get_current");
  ASSERT_TRUE(current.ok) << current.error;
  // The links keep the spelling they were given, capitals included. Asking for them does not use
  // them up, as the event further down still carries both.
  EXPECT_EQ(current.value, links);
  // Pumped before looking, so that an event already waiting in the queue would be seen.
  harness.backend().pump();
  EXPECT_TRUE(new_url_payloads(harness).empty());
  // Another event's listener changes nothing.
  ASSERT_TRUE(harness.call("plugin:event|listen", {{"event", "other"}, {"handler", 1}}).ok);
  harness.backend().pump();
  EXPECT_TRUE(new_url_payloads(harness).empty());
  // Handler 2 is the first listener for this event and releases the held links; handler 3 must not
  // cause a second sending.
  for (int handler : {2, 3}) {
    ASSERT_TRUE(
        harness
            .call("plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", handler}})
            .ok);
    harness.backend().pump();
  }
  // One event whose payload is the array of both links, not one event per link.
  EXPECT_EQ(new_url_payloads(harness), std::vector<Json>{links});
}

TEST(DeepLinkPlugin, ArgumentsThatAreNotUtf8AreNoLinks) {
  ::testing::internal::CaptureStderr();
  // Two of the six are links; \xc3\xa9 is a valid UTF-8 "é". A longer scheme, an empty one and a
  // bare word without a colon are skipped without a message, so the output holds only the line
  // about the argument with the invalid bytes.
  const auto links =
      plugins::deep_link::links_in_arguments({"quorvel://bad\xff\xfe", "quorvel://caf\xc3\xa9",
                                              "QuorVel:x", "quorvelx://no", ":x", "quorvel"},
                                             {"quorvel"});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(links, (std::vector<std::string>{"quorvel://caf\xc3\xa9", "QuorVel:x"}));
  EXPECT_EQ(errors, "[deep-link] ignored an argument that is not UTF-8 text\n");
}

TEST(DeepLinkPlugin, HandsOverToTheObjectPathGApplicationExports) {
  EXPECT_EQ(plugins::deep_link::application_object_path("app.quorvel.desktop"),
            "/app/quorvel/desktop");
  // Dots turn into slashes, and the hyphen becomes an underscore because a D-Bus object path
  // allows only letters, digits and underscores between its slashes.
  EXPECT_EQ(plugins::deep_link::application_object_path("org.my-app.x"), "/org/my_app/x");
}

TEST(DeepLinkPlugin, GetCurrentIsRefusedWhenNotGrantedAndNullWithoutALink) {
  TempHome home;
  // The plugin does hold a link here, but with an empty list of grants the call fails before it
  // can answer.
  PluginHarness refused(make([] { return plugins::deep_link::create({"quorvel://x"}); }), {});
  EXPECT_EQ(refused.call("plugin:deep-link|get_current").error,
            "Command plugin:deep-link|get_current not allowed by ACL");
  PluginHarness none(make([] { return plugins::deep_link::create({"--x"}); }),
                     {"plugin:deep-link|get_current", "plugin:deep-link|register"});
  EXPECT_TRUE(none.call("plugin:deep-link|get_current").value.is_null());
  // The command is granted in this harness, so the failure comes from behind the permission check.
  EXPECT_FALSE(none.call("plugin:deep-link|register").ok);
}

TEST(AppPlugin, AnswersTheIdentityOfTheContext) {
  TempHome home;
  PluginHarness harness(make([] { return plugins::app::create(); }),
                        {"plugin:app|version", "plugin:app|name", "plugin:app|identifier",
                         "plugin:app|bundle_type", "plugin:app|register_listener"});
  EXPECT_EQ(harness.call("plugin:app|version").value, "0.6.15");
  EXPECT_EQ(harness.call("plugin:app|name").value, "Quorvel");
  EXPECT_EQ(harness.call("plugin:app|identifier").value, "app.quorvel.desktop");
  EXPECT_TRUE(harness.call("plugin:app|bundle_type").value.is_null());
  // Granted but still an error, unlike app_hide below, which is not in the list and gets the ACL
  // message.
  EXPECT_FALSE(harness.call("plugin:app|register_listener").ok);
  EXPECT_EQ(harness.call("plugin:app|app_hide").error,
            "Command plugin:app|app_hide not allowed by ACL");
}

TEST(PathPlugin, ResolvesAppFoldersAndKeepsSubPathsInside) {
  TempHome home;
  PluginHarness harness(make([] { return plugins::path::create(); }),
                        {"plugin:path|resolve_directory", "plugin:path|join",
                         "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname",
                         "plugin:path|normalize", "plugin:path|is_absolute"});
  EXPECT_EQ(harness.call("plugin:path|resolve_directory", {{"directory", "appData"}}).value,
            home.data().string());
  // The config folder gets the app identifier appended, then the sub path: "appConfig" with
  // "a/b.json" ends in app.quorvel.desktop/a/b.json.
  EXPECT_EQ(
      harness
          .call("plugin:path|resolve_directory", {{"directory", "appConfig"}, {"path", "a/b.json"}})
          .value,
      (home.config() / "app.quorvel.desktop" / "a" / "b.json").string());
  // "../x" would climb out of the app's data folder, so it is an error and is not resolved to the
  // folder above.
  EXPECT_FALSE(
      harness.call("plugin:path|resolve_directory", {{"directory", "appData"}, {"path", "../x"}})
          .ok);
  EXPECT_FALSE(harness.call("plugin:path|resolve_directory", {{"directory", "nowhere"}}).ok);
  // The parts are joined and then normalized: /a/b/../c loses "b" to the "..", which leaves /a/c.
  EXPECT_EQ(harness.call("plugin:path|join", {{"paths", {"/a", "b/", "../c"}}}).value, "/a/c");
  EXPECT_EQ(harness.call("plugin:path|basename", {{"path", "/a/b.json"}, {"ext", ".json"}}).value,
            "b");
  EXPECT_EQ(harness.call("plugin:path|dirname", {{"path", "/a/b.json"}}).value, "/a");
  // Only the part after the last dot counts, and it comes back without the dot.
  EXPECT_EQ(harness.call("plugin:path|extname", {{"path", "/a/b.tar.gz"}}).value, "gz");
  // The "." is dropped, "b" and ".." cancel out, and the trailing slash goes.
  EXPECT_EQ(harness.call("plugin:path|normalize", {{"path", "a/./b/../c/"}}).value, "a/c");
  EXPECT_EQ(harness.call("plugin:path|is_absolute", {{"path", "/x"}}).value, true);
}

}  // namespace
}  // namespace quorvel::shell::testing
