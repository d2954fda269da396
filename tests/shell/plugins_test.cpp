// The shell's own plug-ins on the headless backend, called as the page calls them.
#include <gtest/gtest.h>

#include "config/generate_context.h"
#include "quorvel_test_site_assets.h"
#include "shell/app.h"
#include "shell/headless/headless_backend.h"
#include "shell/plugins/default_builder.h"
#include "shell/plugins/global-shortcut/global_shortcut_plugin.h"
#include "shell/plugins/notification/notification_plugin.h"

namespace quorvel::shell {
namespace {

using headless::HeadlessBackend;
using plugins::global_shortcut::GlobalShortcuts;

// gtest builds a new fixture object for each test, so every test starts its own app on its own
// headless backend, and no window state, shortcut or armed failure carries over to the next one.
class Plugins : public testing::Test {
 protected:
  void SetUp() override {
    Builder builder = default_builder();
    builder.plugin(plugins::notification::create());
    builder.plugin(plugins::global_shortcut::create());
    auto owned = std::make_unique<HeadlessBackend>();
    // The pointer is taken before the move, because owned is null once build() has received it. It
    // doesn't own the backend, so it must not be used after the new owner destroys it.
    backend_ = owned.get();
    auto built = std::move(builder).build(config::build_context(quorvel::test_site::asset_table()),
                                          std::move(owned));
    // A fatal failure here makes gtest skip the test body, so no test runs with an app_ that is
    // null or not started.
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = std::move(built.value());
    ASSERT_TRUE(app_->start().ok());
  }

  // Sends one command and returns its answer synchronously. The callback writes into a local
  // variable by reference, so the answer has to arrive by the end of pump(). If none came, the
  // test is marked as failed and the caller still gets a failure Reply to read from.
  Reply call(const std::string& name, Json args = Json::object()) {
    std::optional<Reply> reply;
    app_->invoke(Invocation{name, std::move(args), std::nullopt, Caller{}},
                 [&](Reply r) { reply = std::move(r); });
    backend_->pump();
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Reply::failure("no reply"));
  }

  WindowState main_state() { return backend_->window_state("main").value(); }

  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
};

TEST_F(Plugins, WindowQueriesAnswerPhysicalPixels) {
  EXPECT_EQ(call("plugin:window|inner_size").value, (Json{{"width", 400}, {"height", 600}}));
  EXPECT_EQ(call("plugin:window|outer_position").value, (Json{{"x", 760}, {"y", 240}}));
  EXPECT_EQ(call("plugin:window|scale_factor").value, 1.0);
  EXPECT_EQ(call("plugin:window|is_maximized").value, false);
  EXPECT_EQ(call("plugin:window|title").value, "Quorvel");
  EXPECT_EQ(call("plugin:window|get_all_windows").value, Json::array({"main"}));
  // The queries above pass no label and get the answers of main. A label that names no window
  // gives an error, not a default value such as false.
  EXPECT_EQ(call("plugin:window|is_maximized", {{"label", "gone"}}).error, "window gone not found");
}

// Each is_* query reads its own flag: set one flag at a time and only its query turns true.
TEST_F(Plugins, WindowFlagQueriesReadTheirOwnFlag) {
  // Twelve rows, each tried as the set flag against all twelve queries, make 144 calls, so two
  // queries with swapped fields are caught.
  const std::pair<const char*, bool WindowState::*> flags[] = {
      {"is_maximized", &WindowState::maximized},
      {"is_minimized", &WindowState::minimized},
      {"is_visible", &WindowState::visible},
      {"is_focused", &WindowState::focused},
      {"is_always_on_top", &WindowState::always_on_top},
      {"is_fullscreen", &WindowState::fullscreen},
      {"is_resizable", &WindowState::resizable},
      {"is_decorated", &WindowState::decorated},
      {"is_maximizable", &WindowState::maximizable},
      {"is_minimizable", &WindowState::minimizable},
      {"is_closable", &WindowState::closable},
      {"is_enabled", &WindowState::enabled},
  };
  // This is a reference into the backend's own window, unlike the copy from main_state(), so the
  // writes below are what the next query reads.
  WindowState& state = backend_->window("main")->state;
  for (const auto& [set_name, set_field] : flags) {
    for (const auto& [name, field] : flags) state.*field = false;
    state.*set_field = true;
    for (const auto& [name, field] : flags) {
      // Both names are const char* values from the same table, so == compares addresses, which are
      // equal just when both loops stand on the same row.
      EXPECT_EQ(call(std::string("plugin:window|") + name).value, name == set_name)
          << name << " with only " << set_name << " set";
    }
  }
  backend_->fail_next("window_state", "display gone");
  EXPECT_EQ(call("plugin:window|is_focused").error, "display gone");
}

TEST_F(Plugins, WindowChangesTheGrantedOnesOnly) {
  // A size under the minimum is not refused: the reply is ok, the width stays 500 and the height
  // is raised from 300 to 400.
  EXPECT_TRUE(call("plugin:window|set_size", {{"width", 500}, {"height", 300}}).ok);
  EXPECT_EQ(main_state().inner_size, (PhysicalSize{500, 400}));  // minimum height 400
  EXPECT_TRUE(call("plugin:window|set_position", {{"x", 10}, {"y", 20}}).ok);
  EXPECT_EQ(main_state().outer_position, (PhysicalPosition{10, 20}));
  EXPECT_FALSE(call("plugin:window|set_size", {{"width", "wide"}, {"height", 300}}).ok);
  // The page's form, logical or physical.
  EXPECT_TRUE(call("plugin:window|set_size",
                   {{"value", {{"type", "Logical"}, {"width", 450}, {"height", 500}}}})
                  .ok);
  EXPECT_EQ(main_state().inner_size, (PhysicalSize{450, 500}));
  EXPECT_TRUE(
      call("plugin:window|set_position", {{"value", {{"type", "Physical"}, {"x", 30}, {"y", 40}}}})
          .ok);
  EXPECT_EQ(main_state().outer_position, (PhysicalPosition{30, 40}));
  EXPECT_FALSE(
      call("plugin:window|set_size", {{"value", {{"type", "Inches"}, {"width", 1}, {"height", 1}}}})
          .ok);
  EXPECT_FALSE(call("plugin:window|set_size", {{"value", {{"type", "Logical"}, {"width", 1}}}}).ok);
  // The GTK backend's rule, seen here because the core applies it before any backend.
  EXPECT_EQ(call("plugin:window|set_size", {{"width", 0}, {"height", 300}}).error,
            "invalid window size");
  EXPECT_EQ(main_state().inner_size, (PhysicalSize{450, 500}));

  EXPECT_TRUE(call("plugin:window|maximize").ok);
  EXPECT_TRUE(main_state().maximized);
  // The toggle depends on the maximize call before it: it starts from true, so false is the result
  // to expect.
  EXPECT_TRUE(call("plugin:window|internal_toggle_maximize").ok);
  EXPECT_FALSE(main_state().maximized);
  EXPECT_TRUE(call("plugin:window|start_dragging").ok);
  // A drag is checked through the latest recorded operation and not through the window state, so
  // this line must directly follow the call.
  EXPECT_EQ(backend_->ops("main").back(), WindowOp::start_dragging);

  // Refused by the tables before the plug-in sees them: the window stays.
  EXPECT_EQ(call("plugin:window|close").error, "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(call("plugin:window|minimize").error,
            "Command plugin:window|minimize not allowed by ACL");
  EXPECT_FALSE(main_state().minimized);
  EXPECT_TRUE(app_->get_window("main").has_value());
}

// The handle from get_window() is not subject to the page's command permissions: minimize and
// close, refused to the page in the test above, succeed here.
TEST_F(Plugins, WindowHandleForNativeCommands) {
  auto main = app_->get_window("main");
  ASSERT_TRUE(main.has_value());
  ASSERT_TRUE(main->set_always_on_top(true).ok());
  EXPECT_EQ(main->is_always_on_top().value(), true);
  ASSERT_TRUE(main->minimize().ok());
  EXPECT_TRUE(main_state().minimized);
  ASSERT_TRUE(main->unminimize().ok());
  ASSERT_TRUE(main->set_focus().ok());
  EXPECT_TRUE(main_state().focused);
  backend_->fail_next("maximize", "compositor said no");
  auto failed = main->maximize();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "compositor said no");
  EXPECT_FALSE(main_state().maximized);
  ASSERT_TRUE(main->close().ok());
  EXPECT_FALSE(app_->get_window("main").has_value());
  // The handle outlives its window, and a call through it after close() returns an error.
  EXPECT_FALSE(main->minimize().ok());
}

TEST_F(Plugins, NotificationShowsAndPermissionIsGranted) {
  EXPECT_TRUE(call("plugin:notification|notify",
                   {{"options", {{"title", "Due"}, {"body", "Task is due soon."}}}})
                  .ok);
  ASSERT_EQ(backend_->notifications().size(), 1u);
  EXPECT_EQ(backend_->notifications()[0].title, "Due");
  EXPECT_EQ(backend_->notifications()[0].body, "Task is due soon.");
  EXPECT_EQ(call("plugin:notification|is_permission_granted").value, true);
  EXPECT_EQ(call("plugin:notification|request_permission").value, "granted");
  EXPECT_FALSE(call("plugin:notification|notify", {{"options", {{"body", "x"}}}}).ok);
  backend_->fail_next("show_notification", "no notification daemon");
  // Here the title stands at the top level rather than under options. The error is the armed one,
  // which shows that this form is accepted and reaches the backend.
  EXPECT_EQ(call("plugin:notification|notify", {{"title", "x"}}).error, "no notification daemon");
}

TEST_F(Plugins, GlobalShortcutNativeRegistrationAndPress) {
  auto* shortcuts = app_->plugin_as<GlobalShortcuts>("global-shortcut");
  ASSERT_NE(shortcuts, nullptr);
  int presses = 0;
  ASSERT_TRUE(shortcuts->register_shortcut(*app_, "Ctrl+Shift+Space", [&] { ++presses; }).ok());
  EXPECT_TRUE(shortcuts->is_registered("ctrl+shift+space"));
  EXPECT_EQ(backend_->registered_shortcuts(), std::vector<std::string>{"Ctrl+Shift+Space"});
  // The order of the modifiers doesn't matter, just as letter case didn't in the lookup above, so
  // this is the same combination and counts as a duplicate.
  EXPECT_FALSE(shortcuts->register_shortcut(*app_, "Shift+Ctrl+Space", [] {}).ok());

  auto acc = parse_accelerator("Ctrl+Shift+Space").value();
  EXPECT_TRUE(backend_->press_shortcut(acc));
  EXPECT_EQ(presses, 1);
  ASSERT_TRUE(shortcuts->unregister_shortcut(*app_, "Ctrl+Shift+Space").ok());
  EXPECT_FALSE(shortcuts->is_registered("Ctrl+Shift+Space"));
  EXPECT_FALSE(backend_->press_shortcut(acc));
  EXPECT_EQ(presses, 1);

  // The plug-in has no entry for the combination now, so the refusal comes from the backend. A
  // failed registration must not leave an entry that is_registered() would report.
  backend_->occupy_shortcut(acc);
  auto taken = shortcuts->register_shortcut(*app_, "Ctrl+Shift+Space", [] {});
  ASSERT_FALSE(taken.ok());
  EXPECT_FALSE(shortcuts->is_registered("Ctrl+Shift+Space"));
}

TEST_F(Plugins, GlobalShortcutIsNotGrantedToThePage) {
  EXPECT_EQ(call("plugin:global-shortcut|register",
                 {{"shortcuts", {"Ctrl+K"}}, {"handler", {{"__channel__", 1}}}})
                .error,
            "Command plugin:global-shortcut|register not allowed by ACL");
  EXPECT_TRUE(backend_->registered_shortcuts().empty());
}

}  // namespace
}  // namespace quorvel::shell
