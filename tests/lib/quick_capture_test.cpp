/*
 * Checks the quick capture switch first through its file and flag functions alone, then through a
 * whole app on the headless backend. The choice exists as a saved file, as a flag in memory and as
 * a shortcut registered with the backend. The app tests follow it from start-up, through the
 * switch command, to a shortcut press, and pin down which of the three change when a step fails. A
 * saved choice has to be written before build(), since it is picked up when the app starts.
 */
#include "lib/quick_capture/state.h"
#include "shell/accelerator.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::testing {
namespace {

using shell::Json;

TEST(QuickCaptureFileTest, ReadingRuleDefaultsToTrueForAnythingButAValidBoolean) {
  // An array of exactly one element is accepted as another form of the record, so "[false]" reads
  // false, while a bare false or a longer array falls back to true. A repeated key or a second
  // value after the object spoils the whole text, even when each part says false. Unknown keys are
  // skipped, and nesting of 100 levels inside one is still read.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"enabled": false})", false},
      {"\n\n  {\"enabled\": false, \"other\": [1, {}]}  \n", false},
      {R"({"enabled": true})", true},
      {"[false]", false},
      {"[null]", true},
      {"{}", true},
      {R"({"enabled": null})", true},
      {"", true},
      {"   ", true},
      {R"({"enabled": "false"})", true},
      {R"({"enabled": 0})", true},
      {R"({"enabled": false, "enabled": false})", true},
      {R"({"enabled": false} {})", true},
      {"[]", true},
      {"[false, false]", true},
      {"false", true},
      {"{\"enabled\": false, \"x\": " + std::string(100, '[') + std::string(100, ']') + "}", false},
      // Too deep to read: the default, and no overflowed stack.
      {"{\"enabled\": false, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       true},
  };
  // Cut to 80 characters because the deepest case is over 200000 characters long.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(lib::quick_capture_choice_from_text(text), expected) << text.substr(0, 80);
}

TEST(QuickCaptureFileTest, FileReadingAndWriting) {
  auto dir = make_temp_dir();
  auto path = dir / "sub" / "quick-capture.json";
  EXPECT_TRUE(lib::read_quick_capture_choice(path));                   // missing
  ASSERT_TRUE(lib::persist_quick_capture_settings(path, false).ok());  // creates "sub"
  EXPECT_EQ(read_file(path), "{\n  \"enabled\": false\n}");
  EXPECT_FALSE(lib::read_quick_capture_choice(path));
  ASSERT_TRUE(lib::persist_quick_capture_settings(path, true).ok());
  EXPECT_EQ(read_file(path), "{\n  \"enabled\": true\n}");
  write_file(path, "\xff{\"enabled\": false}");
  EXPECT_TRUE(lib::read_quick_capture_choice(path));  // not UTF-8

  // A directory in the file's place makes the write fail whatever rights the test runs with, which
  // a read-only file would not do for root.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  auto failed = lib::persist_quick_capture_settings(path, false);
  EXPECT_TRUE(failed.error().starts_with("failed to persist quick capture settings: "))
      << failed.error();
  EXPECT_TRUE(std::filesystem::is_directory(path));
  std::filesystem::remove_all(dir);
}

TEST(QuickCaptureFileTest, PoisonedFlagReadsTrue) {
  // Starts out false, so the true read after poisoning can only be the fallback and not the stored
  // value.
  lib::GuardedCell<bool> enabled(false);
  EXPECT_FALSE(lib::quick_capture_enabled(enabled));
  enabled.poison();
  EXPECT_TRUE(lib::quick_capture_enabled(enabled));
}

// Leaves build() to each test, because some must plant a file or prepare the backend first.
class QuickCaptureTest : public AppFixture {
 protected:
  shell::Accelerator accelerator() { return *shell::parse_accelerator("Ctrl+Shift+Space"); }
  // Compares the whole list, so it is also false when some other shortcut is registered besides
  // this one.
  bool registered() {
    return backend->registered_shortcuts() == std::vector<std::string>{accelerator().to_string()};
  }
  // Checks the payload of each event while counting, so a wrong source fails the test even if the
  // number is right.
  std::size_t triggered_events() {
    std::size_t n = 0;
    for (const auto& e : backend->emitted())
      if (e.event == "quick-capture-triggered") {
        EXPECT_EQ(e.payload, (Json{{"source", "global-shortcut"}}));
        ++n;
      }
    return n;
  }
};

TEST_F(QuickCaptureTest, StartUpRegistersAndAPressRevealsMain) {
  build();
  EXPECT_TRUE(registered());
  ASSERT_TRUE(backend->window("main"));
  // Both states are set by hand, and the records are cleared afterwards so that the operations
  // compared below come from the press alone.
  backend->window("main")->state.minimized = true;
  backend->window("main")->state.visible = false;
  backend->clear_records();
  EXPECT_TRUE(backend->press_shortcut(accelerator()));
  // The order matters here: the window is restored from minimized before it is shown and given
  // focus.
  EXPECT_EQ(backend->ops("main"),
            (std::vector<shell::WindowOp>{shell::WindowOp::unminimize, shell::WindowOp::show,
                                          shell::WindowOp::set_focus}));
  EXPECT_EQ(triggered_events(), 1u);
  EXPECT_EQ(count(events_log(), " | quick capture triggered | source=global-shortcut\n"), 1u);

  backend->clear_records();
  EXPECT_TRUE(backend->press_shortcut(accelerator()));
  // The first press already restored the window, so unminimize is no longer asked for.
  EXPECT_EQ(backend->ops("main"),
            (std::vector<shell::WindowOp>{shell::WindowOp::show, shell::WindowOp::set_focus}));
}

TEST_F(QuickCaptureTest, APressWithoutMainStillLogsAndEmits) {
  build();
  // Closing main leaves the app running with its shortcut still registered, so the press is
  // handled but has no window to reveal.
  ASSERT_TRUE(call("close_window").ok);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(backend->press_shortcut(accelerator()));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[quick-capture] failed to reveal window: main window not found\n");
  EXPECT_EQ(triggered_events(), 1u);
  EXPECT_EQ(count(events_log(), "quick capture triggered | source=global-shortcut"), 1u);
}

TEST_F(QuickCaptureTest, SavedChoiceOffRegistersNothingUntilSwitchedOn) {
  write_file(data_dir / "quick-capture.json", "{\"enabled\": false}");
  ::testing::internal::CaptureStderr();
  build();
  std::string err = ::testing::internal::GetCapturedStderr();
  // With the choice off, start-up doesn't try to register, so there is neither a registration nor
  // a complaint about one.
  EXPECT_EQ(err.find("[quick-capture]"), std::string::npos);
  EXPECT_TRUE(backend->registered_shortcuts().empty());
  EXPECT_EQ(call("get_quick_capture_shortcut_info").value["enabled"], false);

  auto on = call("set_quick_capture_enabled_command", {{"enabled", true}});
  ASSERT_TRUE(on.ok) << on.error;
  EXPECT_EQ(on.value["enabled"], true);
  EXPECT_TRUE(registered());
  EXPECT_EQ(read_file(data_dir / "quick-capture.json"), "{\n  \"enabled\": true\n}");

  auto off = call("set_quick_capture_enabled_command", {{"enabled", false}});
  ASSERT_TRUE(off.ok) << off.error;
  EXPECT_EQ(off.value, (Json{{"enabled", false},
                             {"accelerator", "Ctrl+Shift+Space"},
                             {"display_label", "Ctrl + Shift + Space"},
                             {"platform", "windows"}}));
  EXPECT_TRUE(backend->registered_shortcuts().empty());
  // With the registration gone the backend finds nobody to deliver the press to and answers false.
  EXPECT_FALSE(backend->press_shortcut(accelerator()));
  EXPECT_EQ(read_file(data_dir / "quick-capture.json"), "{\n  \"enabled\": false\n}");

  // The same value again rewrites the file and touches no registration.
  std::filesystem::remove(data_dir / "quick-capture.json");
  EXPECT_TRUE(call("set_quick_capture_enabled_command", {{"enabled", false}}).ok);
  EXPECT_TRUE(std::filesystem::exists(data_dir / "quick-capture.json"));
}

TEST_F(QuickCaptureTest, ATakenCombinationIsReportedAndRetriedOnTheNextSwitch) {
  // Built by hand instead of through build(), because the combination must be occupied before
  // start() tries to register it. The backend pointer is kept before ownership moves to the app.
  auto backend_owner = std::make_unique<shell::headless::HeadlessBackend>();
  backend = backend_owner.get();
  backend->occupy_shortcut(accelerator());
  auto built = app::build_app(data_dir).build(test_context(), std::move(backend_owner));
  ASSERT_TRUE(built.ok());
  app = std::move(*built);
  ::testing::internal::CaptureStderr();
  // Start-up succeeds although the shortcut can't be registered; the failure goes to standard
  // error only.
  ASSERT_TRUE(app->start().ok());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[quick-capture] failed to register shortcut: failed to register quick "
                     "capture shortcut: "),
            std::string::npos)
      << err;
  EXPECT_TRUE(backend->registered_shortcuts().empty());

  // The flag is already true, yet the command tries to register again, because it compares the
  // choice with the actual registration. The combination is still taken, so this try fails too.
  auto retried = call("set_quick_capture_enabled_command", {{"enabled", true}});
  EXPECT_TRUE(retried.error.starts_with("failed to register quick capture shortcut: "))
      << retried.error;
  // The choice was saved before registration was tried, so it stays on in the file despite the
  // error.
  EXPECT_EQ(read_file(data_dir / "quick-capture.json"), "{\n  \"enabled\": true\n}");
  EXPECT_EQ(call("get_quick_capture_shortcut_info").value["enabled"], true);
}

TEST_F(QuickCaptureTest, PersistFailureKeepsTheNewChoiceInMemoryOnly) {
  build();
  // Placed after build(), so start-up has already registered the shortcut under the default
  // choice.
  std::filesystem::create_directories(data_dir / "quick-capture.json");
  auto failed = call("set_quick_capture_enabled_command", {{"enabled", false}});
  EXPECT_TRUE(failed.error.starts_with("failed to persist quick capture settings: "))
      << failed.error;
  // The command sets the flag, then writes the file, then adjusts the registration. A failed write
  // ends it after the first step, leaving the flag off and the shortcut still registered.
  EXPECT_EQ(call("get_quick_capture_shortcut_info").value["enabled"], false);
  EXPECT_TRUE(registered());  // the registration was not brought in line
}

TEST_F(QuickCaptureTest, PoisonedStateLocksAnswerTheirTexts) {
  build();
  auto* state = app->try_state<lib::QuickCaptureState>();
  ASSERT_TRUE(state);
  // Only the registration lock is poisoned at first, so the command gets past the flag and the
  // file before it fails.
  state->registered.poison();
  EXPECT_EQ(call("set_quick_capture_enabled_command", {{"enabled", false}}).error,
            "failed to inspect quick capture registration state");
  // With both locks poisoned the error changes to the flag's, since the flag is the first one the
  // command touches.
  state->enabled.poison();
  EXPECT_EQ(call("set_quick_capture_enabled_command", {{"enabled", false}}).error,
            "failed to update quick capture state");
  // Reading doesn't fail on the poisoned flag but answers the default, although the first call
  // above had set it to false.
  EXPECT_EQ(call("get_quick_capture_shortcut_info").value["enabled"], true);
}

}  // namespace
}  // namespace quorvel::testing
