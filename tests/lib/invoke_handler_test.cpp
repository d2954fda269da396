/*
 * Exercises the command bridge inside the test process: call() sends a command name with JSON
 * arguments to the built app and the tests compare the answer or the exact error text. The tests
 * move from finding a command, through reading its arguments, to the state the shell hands it.
 * Except for the last test, which assembles a bare app of its own, they use the app the fixture
 * builds before the body runs. Error texts are compared as whole strings nearly throughout, so
 * rewording one in the handler means changing it here too.
 */
#include "lib/commands/invoke_handler.h"

#include <set>

#include "tests/lib/app_fixture.h"

namespace quorvel::testing {
namespace {

using shell::Json;

class InvokeHandlerTest : public AppFixture {
 protected:
  void SetUp() override {
    // The base set-up runs before build(), and a test body starts with a built app, so anything
    // that must exist before start-up can't be arranged from inside a test of this class.
    AppFixture::SetUp();
    build();
  }
};

TEST_F(InvokeHandlerTest, KnowsExactlyTheThirtyEightDistinctNames) {
  auto names = lib::command_names();
  EXPECT_EQ(names.size(), 38u);
  // The set drops repeats: if one name were listed twice in place of another, the list would still
  // hold 38 entries but the set only 37.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 38u);
}

TEST_F(InvokeHandlerTest, UnknownNamesAreNotFoundAndMatchByteForByte) {
  // Each of the first three differs from a real name only in case or by a trailing space. The
  // error repeats the name untouched, so the second one expects two spaces before "not found".
  for (std::string name : {"GET_TASKS", "get_tasks ", "Get_tasks", "nothing"}) {
    auto result = call(name);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Command " + name + " not found");
  }
  // The exact spelling must work, or the refusals above would prove nothing about matching.
  EXPECT_TRUE(call("get_tasks").ok);
}

// One call that must be refused, with the complete error text it must give.
struct RejectCase {
  std::string command;
  Json args;
  std::string error;
};

TEST_F(InvokeHandlerTest, RejectsBadArgumentsWithTheFirstFailingKey) {
  // The rows also fix the order of checks. With a bad title and no id, update_task_title_command
  // names id, so id is read first and reading stops there. An array counts as arguments without
  // keys. 9223372036854775808 is one above the largest i64, so it is an invalid value rather than
  // an invalid type. A label of false fails before the recorder can answer that it is macOS only,
  // while an unknown key gets through to that answer.
  const std::vector<RejectCase> cases = {
      {"create_task_command", Json::object(),
       "invalid args `title` for command `create_task_command`: command create_task_command "
       "missing required key title"},
      {"create_task_command",
       {{"title", nullptr}},
       "invalid args `title` for command `create_task_command`: invalid type: null, expected a "
       "string"},
      {"create_task_command", Json::array(),
       "invalid args `title` for command `create_task_command`: command create_task_command "
       "missing required key title"},
      {"create_task_command",
       {{"title", "x"}, {"dueDate", 5}},
       "invalid args `dueDate` for command `create_task_command`: invalid type: integer `5`, "
       "expected a string"},
      {"update_task_title_command",
       {{"title", 5}},
       "invalid args `id` for command `update_task_title_command`: command "
       "update_task_title_command missing required key id"},
      {"check_due_tasks_command",
       {{"keepOverdueReminders", "yes"}},
       "invalid args `keepOverdueReminders` for command `check_due_tasks_command`: invalid type: "
       "string \"yes\", expected a boolean"},
      {"set_reminder_repeat_interval_command",
       {{"minutes", 1.5}},
       "invalid args `minutes` for command `set_reminder_repeat_interval_command`: invalid type: "
       "floating point `1.5`, expected i64"},
      {"set_reminder_repeat_interval_command",
       {{"minutes", 9223372036854775808ull}},
       "invalid args `minutes` for command `set_reminder_repeat_interval_command`: invalid value: "
       "integer `9223372036854775808`, expected i64"},
      {"set_reminder_repeat_interval_command",
       {{"minutes", "5"}},
       "invalid args `minutes` for command `set_reminder_repeat_interval_command`: invalid type: "
       "string \"5\", expected i64"},
      {"set_window_vibrancy", Json::object(),
       "invalid args `enabled` for command `set_window_vibrancy`: command set_window_vibrancy "
       "missing required key enabled"},
      {"set_always_on_top_state",
       {{"value", 1}},
       "invalid args `value` for command `set_always_on_top_state`: invalid type: integer `1`, "
       "expected a boolean"},
      {"update_task_sort_order_command",
       {{"ids", {"a", 2}}},
       "invalid args `ids` for command `update_task_sort_order_command`: invalid type: integer "
       "`2`, expected a string"},
      {"stop_demo_recording_command",
       {{"anything", 1}},
       "Demo recorder is currently supported on macOS only."},
      {"start_demo_recording_command",
       {{"label", "take 1"}},
       "Demo recorder is currently supported on macOS only."},
      {"start_demo_recording_command",
       {{"label", false}},
       "invalid args `label` for command `start_demo_recording_command`: invalid type: boolean "
       "`false`, expected a string"},
  };
  for (const auto& c : cases) {
    auto result = call(c.command, c.args);
    // Several rows share a command, so the arguments are printed as well to show which row failed.
    EXPECT_FALSE(result.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(result.error, c.error) << c.command << " " << c.args.dump();
  }
  // Nothing ran: no task was created by the rejected calls.
  EXPECT_EQ(call("get_tasks").value, Json::array());
}

TEST_F(InvokeHandlerTest, ABadTaskInTheCacheListNamesTheTaskReader) {
  // The list itself is well formed; its only entry is a task given as a two-element array, which
  // is where the length 2 in the error comes from.
  auto result =
      call("replace_task_cache_command", {{"tasks", Json::array({Json::array({"a", "Title"})})}});
  ASSERT_FALSE(result.ok);
  // Just the start is compared, which leaves the wording after the length free to change.
  EXPECT_TRUE(result.error.starts_with(
      "invalid args `tasks` for command `replace_task_cache_command`: invalid length 2"))
      << result.error;
}

TEST_F(InvokeHandlerTest, BytesPayloadFailsEveryKeyedArgument) {
  shell::Invocation invocation;
  invocation.command = "create_task_command";
  // With a bytes payload a key lookup gets its own error text, different from the one for a key
  // missing in JSON.
  invocation.bytes = std::vector<std::uint8_t>{1, 2, 3};
  auto result = call(invocation);
  EXPECT_EQ(result.error,
            "invalid args `title` for command `create_task_command`: command create_task_command "
            "expected a value for key title but the IPC call used a bytes payload");
  // The bytes are still set on the same invocation. get_tasks looks up no key from the payload, so
  // it runs all the same.
  invocation.command = "get_tasks";
  EXPECT_TRUE(call(invocation).ok);
}

TEST_F(InvokeHandlerTest, ShellSuppliedKeysInTheJsonAreIgnored) {
  EXPECT_TRUE(call("get_tasks", {{"app", "nope"}, {"unrelated", 1}}).ok);
  // The false under "state" must not stand in for the app's own state: the answer still shows
  // enabled as true, the default when no choice has been saved.
  auto info = call("get_quick_capture_shortcut_info", {{"state", false}});
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.value, (Json{{"enabled", true},
                              {"accelerator", "Ctrl+Shift+Space"},
                              {"display_label", "Ctrl + Shift + Space"},
                              {"platform", "windows"}}));
}

TEST_F(InvokeHandlerTest, OptionalArgumentsTreatNullAsAbsentAndArraysRunWithoutKeys) {
  // A null for this optional key is accepted, whereas a null for the required title is refused in
  // the table above.
  EXPECT_TRUE(call("set_reminder_repeat_interval_command", {{"minutes", nullptr}}).ok);
  auto checked = call("check_due_tasks_command", Json::array());
  ASSERT_TRUE(checked.ok) << checked.error;
  EXPECT_EQ(checked.value, Json::array());
  EXPECT_EQ(call("set_window_vibrancy", {{"enabled", true}}).value, nullptr);
}

TEST_F(InvokeHandlerTest, MissingManagedStateIsReportedWithTheKey) {
  // An app built without the program's builder has none of its states.
  auto backend_owner = std::make_unique<shell::headless::HeadlessBackend>();
  // Taken before the unique_ptr is moved into build(); the app then owns the backend, so this
  // pointer is good only while bare lives.
  auto* bare_backend = backend_owner.get();
  shell::Builder builder;
  builder.invoke_handler(lib::invoke_handler);
  auto bare = std::move(builder).build(test_context(), std::move(backend_owner));
  ASSERT_TRUE(bare.ok());
  std::optional<shell::Reply> reply;
  shell::Invocation invocation;
  invocation.command = "set_reminder_schedule_command";
  invocation.args = {{"schedule", "full"}};
  (*bare)->invoke(invocation, [&](shell::Reply r) { reply = r; });
  // The reply is looked at only after the backend has been pumped, and the assertion below guards
  // the dereference of the optional.
  bare_backend->pump();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error,
            "state not managed for field `reminderConfig` on command "
            "`set_reminder_schedule_command`. You must call `.manage()` before using this command");
}

}  // namespace
}  // namespace quorvel::testing
