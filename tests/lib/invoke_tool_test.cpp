// Whole call sequences through quorvel-invoke: the real builder, setup hook and command
// bridge on the headless backend, driven line by line as a black box.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "database/rfc3339.h"
#include "shell/json.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::testing {
namespace {

using shell::Json;

class InvokeToolTest : public ::testing::Test {
 protected:
  void SetUp() override { root = make_temp_dir(); }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Runs one session; answers every output line as JSON.
  std::vector<Json> session(const std::vector<Json>& requests) {
    std::string input;
    for (const auto& r : requests) input += r.dump() + "\n";
    write_file(root / "in.txt", input);
    std::string command = "env XDG_DATA_HOME='" + (root / "xdg").string() +
                          "' QUORVEL_AUDIO_SINK=fakesink QUORVEL_DISABLE_UPDATER=1 '" +
                          QUORVEL_INVOKE_PATH + "' < '" + (root / "in.txt").string() + "' > '" +
                          (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() +
                          "'";
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << read_file(root / "err.txt");
    std::vector<Json> lines;
    std::istringstream out(read_file(root / "out.txt"));
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    return lines;
  }

  std::filesystem::path data_dir() { return root / "xdg" / "app.quorvel.desktop"; }
  std::filesystem::path root;
};

TEST_F(InvokeToolTest, TaskLifecycleExportAndImport) {
  auto out = session({
      {{"cmd", "create_task_command"}, {"args", {{"title", "First"}}}},
      {{"cmd", "create_task_command"}, {"args", {{"title", "Second"}, {"inkId", "sky"}}}},
      {{"cmd", "export_tasks_command"}},
      {{"cmd", "clear_tasks_command"}},
      {{"cmd", "get_tasks"}},
      {{"cmd", "import_tasks_command"}},
      {{"cmd", "get_data_dir_command"}},
      {{"cmd", "GET_TASKS"}},
  });
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0]["ok"]["title"], "First");
  EXPECT_EQ(out[1]["ok"]["ink"], "sky");
  EXPECT_EQ(out[2]["ok"], (data_dir() / "tasks.json").string());
  EXPECT_EQ(out[3]["ok"], nullptr);
  EXPECT_EQ(out[4]["ok"], Json::array());
  EXPECT_EQ(out[5]["ok"].size(), 2u);
  EXPECT_EQ(out[6]["ok"], data_dir().string());
  EXPECT_EQ(out[7]["err"], "Command GET_TASKS not found");
}

// The page and scripts read answers as text: records keep their field order on the wire.
TEST_F(InvokeToolTest, AnswersKeepTheirRecordsFieldOrder) {
  auto out = session({
      {{"cmd", "create_task_command"}, {"args", {{"title", "Ordered"}}}},
      {{"cmd", "get_quick_capture_shortcut_info"}},
      {{"cmd", "log_metric_event_command"}, {"args", {{"kind", "opened"}}}},
      {{"cmd", "get_metrics_summary_command"}},
  });
  ASSERT_EQ(out.size(), 4u);
  auto keys = [](const Json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(keys(out[0]["ok"]),
            (Names{"id", "title", "due_date", "is_completed", "completed_at", "created_at",
                   "sort_order", "recurrence", "ink", "priority"}));
  EXPECT_EQ(keys(out[1]["ok"]), (Names{"enabled", "accelerator", "display_label", "platform"}));
  ASSERT_EQ(out[3]["ok"].size(), 1u);
  EXPECT_EQ(keys(out[3]["ok"][0]), (Names{"kind", "total", "last_7d"}));
}

TEST_F(InvokeToolTest, ReminderEventPrecedesTheAnswerAndIsNotRepeated) {
  std::string due =
      database::format_rfc3339_utc(std::chrono::system_clock::now() + std::chrono::minutes(4));
  auto out = session({
      {{"cmd", "create_task_command"}, {"args", {{"title", "Stretch"}, {"dueDate", due}}}},
      {{"cmd", "set_reminder_schedule_command"}, {"args", {{"schedule", "tight"}}}},
      {{"cmd", "check_due_tasks_command"}},
      {{"cmd", "check_due_tasks_command"}},
  });
  ASSERT_EQ(out.size(), 5u);
  std::string id = out[0]["ok"]["id"];
  EXPECT_EQ(out[2]["event"], "reminder-triggered");
  EXPECT_EQ(out[2]["payload"]["taskId"], id);
  EXPECT_EQ(out[2]["payload"]["title"], "Stretch");
  EXPECT_EQ(out[3]["ok"].size(), 1u);
  EXPECT_EQ(out[4]["ok"], Json::array());
  EXPECT_NE(read_file(data_dir() / "events.log").find("lead=5 | seconds_until_due="),
            std::string::npos);
}

TEST_F(InvokeToolTest, QuickCaptureChoiceSurvivesARestart) {
  auto first =
      session({{{"cmd", "set_quick_capture_enabled_command"}, {"args", {{"enabled", false}}}}});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["ok"]["enabled"], false);
  auto second = session({{{"cmd", "get_quick_capture_shortcut_info"}}});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["ok"]["enabled"], false);
  EXPECT_EQ(read_file(data_dir() / "quick-capture.json"), "{\n  \"enabled\": false\n}");
}

}  // namespace
}  // namespace quorvel::testing
