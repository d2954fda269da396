/*
 * Checks what start-up does and which failures stop it, then the pieces it relies on: the updater
 * switch, the desktop entry with its link handler, and the Supabase settings. The start-up tests
 * plant files or backend failures first, then run the app and compare stderr, the backend's state
 * and the written files. Several tests set environment variables, which the whole process shares,
 * so they have to be cleared again before other tests read them.
 */
#include <glib.h>
#include <unistd.h>

#include <fstream>

#include "lib/desktop_entry.h"
#include "lib/supabase.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::testing {
namespace {

// Unlike a fixture that builds in SetUp, this one leaves build() to each test, so files can be put
// in place before start-up runs.
class SetupHookTest : public AppFixture {};

TEST_F(SetupHookTest, RunsItsStepsInOrderOnAFreshProfile) {
  ::testing::internal::CaptureStderr();
  build();
  std::string err = ::testing::internal::GetCapturedStderr();
  // Compares the whole of stderr, so a complaint from any other step would fail here too.
  EXPECT_EQ(err, "[supabase] missing SUPABASE_URL environment variable\n");
  EXPECT_TRUE(std::filesystem::exists(data_dir / "tasks.sqlite3"));
  EXPECT_TRUE(backend->window("main")->state.always_on_top);
  EXPECT_EQ(backend->registered_shortcuts().size(), 1u);
  // The file name is the application id plus ".desktop". The id already ends that way, hence the
  // doubled ending.
  auto entry = root / "xdg" / "applications" / "app.quorvel.desktop.desktop";
  std::string text = read_file(entry);
  EXPECT_NE(text.find("Name=Quorvel\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MimeType=x-scheme-handler/quorvel;\n"), std::string::npos);
  EXPECT_NE(text.find("StartupWMClass=app.quorvel.desktop\n"), std::string::npos);
  // The launcher puts the opened link in place of %u.
  EXPECT_NE(text.find(" %u\n"), std::string::npos);
  // The program name equals StartupWMClass above, which lets a desktop match the running window to
  // this entry.
  EXPECT_EQ(g_get_prgname(), std::string("app.quorvel.desktop"));
}

TEST_F(SetupHookTest, LeavesAnExistingDesktopEntryUntouched) {
  auto entry = root / "xdg" / "applications" / "app.quorvel.desktop.desktop";
  std::filesystem::create_directories(entry.parent_path());
  // An empty file makes any write visible, since even one added line would change it.
  write_file(entry, "");
  build();
  EXPECT_EQ(read_file(entry), "");
}

TEST_F(SetupHookTest, ADatabaseFailureStopsStartUp) {
  std::filesystem::remove_all(data_dir);
  // A plain file now stands where the data folder belongs, so the database cannot be created
  // inside it.
  write_file(data_dir, "a file where the folder should be");
  // Passing false leaves the start to the test, which needs its result.
  build(false);
  auto started = app->start();
  EXPECT_FALSE(started.ok());
  EXPECT_FALSE(started.error().empty());
  EXPECT_TRUE(backend->registered_shortcuts().empty());  // later steps did not run
  EXPECT_FALSE(backend->window("main")->state.always_on_top);
}

TEST_F(SetupHookTest, OtherFailuresPrintOneLineEachAndGoOn) {
  std::filesystem::create_directories(root / "xdg");
  write_file(root / "xdg" / "applications", "not a folder");
  auto backend_owner = std::make_unique<shell::headless::HeadlessBackend>();
  // Ownership moves into the app below, so a plain pointer is kept for planting failures and must
  // not be used after the app is gone.
  backend = backend_owner.get();
  backend->fail_next("set_always_on_top", "no window manager");
  // Taking the shortcut beforehand makes its registration fail. This and the line above must come
  // before start(), which is why the app is put together by hand here.
  backend->occupy_shortcut(*shell::parse_accelerator("Ctrl+Shift+Space"));
  auto built = app::build_app(data_dir).build(test_context(), std::move(backend_owner));
  ASSERT_TRUE(built.ok());
  app = std::move(*built);
  ::testing::internal::CaptureStderr();
  // Capturing begins after the build, so only lines printed during start() are counted.
  auto started = app->start();
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_NE(err.find("[quick-capture] failed to register shortcut: failed to register quick "
                     "capture shortcut: "),
            std::string::npos)
      << err;
  // The leading line feed means that another line must come before this one, so the message starts
  // a line of its own.
  EXPECT_NE(err.find("\n[window] failed to enable always-on-top by default: no window manager\n"),
            std::string::npos)
      << err;
  // The step that fails here is creating the applications folder, blocked by the plain file
  // written above.
  EXPECT_NE(err.find("\n[notification] failed to prepare Windows notifications: failed to create "
                     "Start Menu folder: "),
            std::string::npos)
      << err;
  EXPECT_EQ(count(err, "\n"), 3u) << err;
}

#ifdef QUORVEL_HAVE_PLUGIN_UPDATER
TEST_F(SetupHookTest, TheUpdaterJoinsUnlessSwitchedOff) {
  ::setenv("QUORVEL_DISABLE_UPDATER", "TRUE", 1);
  ::testing::internal::CaptureStderr();
  build();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->plugin("updater"), nullptr);
  EXPECT_EQ(err.find("[updater]"), std::string::npos);
  // The first app is ended before the variable changes and a second one is built on the same
  // fixture.
  app.reset();

  ::unsetenv("QUORVEL_DISABLE_UPDATER");
  ::testing::internal::CaptureStderr();
  build();
  err = ::testing::internal::GetCapturedStderr();
  // Whether the plugin can initialise depends on the machine, so either outcome passes as long as
  // a failure is reported.
  EXPECT_TRUE(app->plugin("updater") != nullptr ||
              err.find("[updater] failed to initialise updater plugin: ") != std::string::npos)
      << err;
}
#endif

TEST(UpdaterSwitchTest, OnlyOneOrTrueInAnyCaseDisablesTheUpdater) {
  // Case is ignored but blanks are not trimmed, so " 1" and "true " leave the updater on, as do
  // "yes" and "2".
  const std::vector<std::pair<const char*, bool>> cases = {
      {"1", true},    {"true", true}, {"TRUE", true},   {"True", true},
      {"tRuE", true}, {" 1", false},  {"true ", false}, {"0", false},
      {"yes", false}, {"2", false},   {"", false},
  };
  for (const auto& [value, disabled] : cases) {
    ::setenv("QUORVEL_DISABLE_UPDATER", value, 1);
    // The switches are read afresh for each case, after the variable has been set.
    EXPECT_EQ(app::updater_disabled(shell::read_env_switches()), disabled) << "'" << value << "'";
  }
  ::unsetenv("QUORVEL_DISABLE_UPDATER");
  EXPECT_FALSE(app::updater_disabled(shell::read_env_switches()));
}

TEST(DesktopEntryTest, QuotesTheExecutableAndAddsTheIconWhenPresent) {
  // The path has a blank, a percent sign and a dollar sign. The blank calls for quotes, the
  // percent sign is doubled so that it is not taken for a field code, and the dollar sign is
  // escaped with a backslash that is itself doubled in the file.
  lib::DesktopEntryInfo info{"app.quorvel.desktop", "", "/opt/my apps/100%/quorvel$", "/x"};
  std::filesystem::path icon = "/opt/icon.png";
  std::string text = lib::desktop_entry_text(info, &icon);
  EXPECT_NE(text.find("Name=Quorvel\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/my apps/100%%/quorvel\\\\$\" %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Icon=/opt/icon.png\n"), std::string::npos);
  // A null icon leaves the whole line out instead of writing an empty one.
  EXPECT_EQ(lib::desktop_entry_text(info, nullptr).find("Icon="), std::string::npos);
  // A plain path goes unquoted, which every launcher reads.
  info.executable = "/opt/quorvel-0.6/quorvel";
  EXPECT_NE(lib::desktop_entry_text(info, nullptr).find("Exec=/opt/quorvel-0.6/quorvel %u\n"),
            std::string::npos);
}

TEST(DesktopEntryTest, TheSchemeHandlerIsSetOnlyWhereNoDefaultIsNamed) {
  // The process id keeps test processes running side by side out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("quorvel-mimeapps-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto list = dir / "mimeapps.list";
  auto read = [&] {
    std::ifstream in(list);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* before;  // nullptr: no file
    const char* expected_line;
  };
  const Case cases[] = {
      {nullptr, "x-scheme-handler/quorvel=app.quorvel.desktop.desktop;"},
      {"[Default Applications]\ntext/html=firefox.desktop\n",
       "x-scheme-handler/quorvel=app.quorvel.desktop.desktop;"},
      {"[Default Applications]\nx-scheme-handler/quorvel=other.desktop\n",
       "x-scheme-handler/quorvel=other.desktop"},
  };
  for (const Case& c : cases) {
    // Each case starts without the file, so the null case really has none and no content carries
    // over.
    std::filesystem::remove(list);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call reads it.
    if (c.before) std::ofstream(list) << c.before;
    ASSERT_TRUE(lib::ensure_scheme_handler(list, "app.quorvel.desktop.desktop", "quorvel").ok());
    const std::string text = read();
    EXPECT_NE(text.find(c.expected_line), std::string::npos) << text;
    // Adding the handler must keep the defaults for other types. In the third case the scheme
    // already has other.desktop, which stays.
    if (c.before && std::string(c.before).find("text/html") != std::string::npos) {
      EXPECT_NE(text.find("text/html=firefox.desktop"), std::string::npos) << text;
    }
  }
  std::filesystem::remove_all(dir);
}

struct SupabaseCase {
  std::optional<std::string> url;
  std::optional<std::string> key;
  std::string error;  // empty: built
};

TEST(SupabaseStateTest, EnvironmentRules) {
  // The order of the checks shows in the messages. An unset URL is reported first, then an unset
  // key, and a blank URL only after that: with "   " and no key, the key is what is named.
  const std::vector<SupabaseCase> cases = {
      {std::nullopt, std::nullopt, "missing SUPABASE_URL environment variable"},
      {"   ", "key", "missing SUPABASE_URL environment variable"},
      {"   ", std::nullopt, "missing SUPABASE_ANON_KEY environment variable"},
      {"https://x.supabase.co", "  ", "missing SUPABASE_ANON_KEY environment variable"},
      {"not a url", "key", "invalid Supabase URL: "},
      {" https://x.supabase.co ", "key", ""},
  };
  for (const auto& c : cases) {
    if (c.url)
      ::setenv("SUPABASE_URL", c.url->c_str(), 1);
    else
      ::unsetenv("SUPABASE_URL");
    if (c.key)
      ::setenv("SUPABASE_ANON_KEY", c.key->c_str(), 1);
    else
      ::unsetenv("SUPABASE_ANON_KEY");
    auto state = lib::supabase_state_from_env();
    if (c.error.empty()) {
      ASSERT_TRUE(state.ok()) << state.error();
      EXPECT_EQ((*state)->base_url(), *c.url);  // kept as read, blanks included
      EXPECT_EQ((*state)->http_client().user_agent(), "Quorvel Supabase Client");
      EXPECT_EQ((*state)->auth_headers(), (lib::HeaderSet{{"Authorization", "Bearer " + *c.key}}));
    } else {
      ASSERT_FALSE(state.ok()) << c.error;
      // Only the start is compared, since the invalid-URL message goes on with further detail.
      EXPECT_TRUE(state.error().starts_with(c.error)) << state.error();
    }
  }
  ::unsetenv("SUPABASE_URL");
  ::unsetenv("SUPABASE_ANON_KEY");
}

TEST(SupabaseStateTest, AKeyWithALineFeedGivesNoAuthorizationAndIsNeverPrinted) {
  ::setenv("SUPABASE_URL", "https://x.supabase.co", 1);
  ::setenv("SUPABASE_ANON_KEY", "secret\nkey", 1);
  // The key contains a line feed, which a header value may not hold. The state is still created,
  // but without an Authorization header.
  auto state = lib::supabase_state_from_env();
  ASSERT_TRUE(state.ok());
  EXPECT_TRUE((*state)->auth_headers().empty());
  auto dir = make_temp_dir();
  ::testing::internal::CaptureStderr();
  // Building the app reads the same variables, so stderr is captured around it to show that no
  // part of the key is printed.
  auto builder = app::build_app(dir);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("secret"), std::string::npos);
  // The client exists even though it has no usable key.
  EXPECT_TRUE(builder.try_state<lib::SupabaseState>()->client != nullptr);
  ::unsetenv("SUPABASE_URL");
  ::unsetenv("SUPABASE_ANON_KEY");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::testing
