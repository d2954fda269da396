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

// Runs the quorvel-invoke program as a separate process for each session. Requests go in through a
// file and answers come back through another, one JSON value per line. The data directory lives
// under root, so sessions within one test share their saved data while tests stay apart from each
// other.
class InvokeToolTest : public ::testing::Test {
 protected:
  void SetUp() override { root = make_temp_dir(); }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Runs one session; answers every output line as JSON.
  std::vector<Json> session(const std::vector<Json>& requests) {
    std::string input;
    // dump() without an indent writes no line breaks, so each request stays on one line as the
    // program's input needs.
    for (const auto& r : requests) input += r.dump() + "\n";
    return session_text(input);
  }

  // One session from raw request lines.
  std::vector<Json> session_text(const std::string& input) {
    write_file(root / "in.txt", input);
    // XDG_DATA_HOME points the program's data at this test's directory, which keeps the user's own
    // data out of it. Each redirection truncates its file, so out.txt and err.txt hold the latest
    // session only.
    std::string command = "env XDG_DATA_HOME='" + (root / "xdg").string() +
                          "' QUORVEL_AUDIO_SINK=fakesink QUORVEL_DISABLE_UPDATER=1 '" +
                          QUORVEL_INVOKE_PATH + "' < '" + (root / "in.txt").string() + "' > '" +
                          (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() +
                          "'";
    int status = std::system(command.c_str());
    // A status of 0 means a normal exit with code 0; a crash or a signal gives another value, and
    // the program's error output is then shown.
    EXPECT_EQ(status, 0) << read_file(root / "err.txt");
    std::vector<Json> lines;
    std::istringstream out(read_file(root / "out.txt"));
    // Standard output must carry nothing but JSON lines: any other text printed there would fail
    // to parse.
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    return lines;
  }

  // Must match the directory the program derives from XDG_DATA_HOME, because the tests read and
  // plant files here behind its back.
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
  // The size is asserted before any indexing, since a missing line would shift or overrun the
  // positions used below.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0]["ok"]["title"], "First");
  EXPECT_EQ(out[1]["ok"]["ink"], "sky");
  EXPECT_EQ(out[2]["ok"], (data_dir() / "tasks.json").string());
  EXPECT_EQ(out[3]["ok"], nullptr);
  EXPECT_EQ(out[4]["ok"], Json::array());
  // The list was empty one answer earlier, so these two tasks can only have come from the exported
  // file. The import takes no path and finds that file by itself.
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
  // Collects the keys in the order the parsed object iterates them. The expected lists are not
  // alphabetical, so this works only while Json keeps insertion order instead of sorting.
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
  // Four minutes ahead falls within the five-minute lead that the log line below reports for the
  // tight schedule, with a minute to spare on either side of a slow start.
  std::string due =
      database::format_rfc3339_utc(std::chrono::system_clock::now() + std::chrono::minutes(4));
  auto out = session({
      {{"cmd", "create_task_command"}, {"args", {{"title", "Stretch"}, {"dueDate", due}}}},
      {{"cmd", "set_reminder_schedule_command"}, {"args", {{"schedule", "tight"}}}},
      {{"cmd", "check_due_tasks_command"}},
      {{"cmd", "check_due_tasks_command"}},
  });
  // Four requests give five lines, because the first check writes its event line before its
  // answer. The event is out[2], the first check's answer out[3] and the second check's empty
  // answer out[4].
  ASSERT_EQ(out.size(), 5u);
  std::string id = out[0]["ok"]["id"];
  EXPECT_EQ(out[2]["event"], "reminder-triggered");
  EXPECT_EQ(out[2]["payload"]["taskId"], id);
  EXPECT_EQ(out[2]["payload"]["title"], "Stretch");
  EXPECT_EQ(out[3]["ok"].size(), 1u);
  EXPECT_EQ(out[4]["ok"], Json::array());
  // The search stops before the number of seconds, which depends on how long the session took.
  EXPECT_NE(read_file(data_dir() / "events.log").find("lead=5 | seconds_until_due="),
            std::string::npos);
}

TEST_F(InvokeToolTest, QuickCaptureChoiceSurvivesARestart) {
  auto first =
      session({{{"cmd", "set_quick_capture_enabled_command"}, {"args", {{"enabled", false}}}}});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["ok"]["enabled"], false);
  // A second process on the same root: nothing held in memory carries over, so the value must come
  // from the saved file.
  auto second = session({{{"cmd", "get_quick_capture_shortcut_info"}}});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["ok"]["enabled"], false);
  EXPECT_EQ(read_file(data_dir() / "quick-capture.json"), "{\n  \"enabled\": false\n}");
}

TEST_F(InvokeToolTest, TheAppsOwnFilesCannotBeOpenedAsStores) {
  auto first = session({{{"cmd", "create_task_command"}, {"args", {{"title", "Keep"}}}}});
  ASSERT_EQ(first.size(), 1u);
  const std::string memory = "{\n  \"notified\": {}\n}";
  // Planted between the two sessions, once the first has created the data directory, so that the
  // last check can tell whether the second one changed it.
  write_file(data_dir() / "reminder_state.json", memory);
  const char* own[] = {"tasks.sqlite3", "tasks.sqlite3-journal",         "tasks.sqlite3-wal",
                       "events.log",    "reminder_state.json",           "quick-capture.json",
                       "tasks.json",    "quorvel-export-2026-12-17.json"};
  std::vector<Json> requests;
  for (const char* name : own)
    requests.push_back({{"cmd", "plugin:store|load"}, {"args", {{"path", name}}}});
  // What the probe did: load the reminder memory as a store, set, save.
  requests.push_back({{"cmd", "plugin:store|set"},
                      {"args", {{"rid", 1}, {"key", "notified"}, {"value", "gone"}}}});
  requests.push_back({{"cmd", "plugin:store|save"}, {"args", {{"rid", 1}}}});
  requests.push_back({{"cmd", "plugin:store|load"}, {"args", {{"path", "settings.json"}}}});
  requests.push_back({{"cmd", "get_tasks"}});
  auto out = session(requests);
  // There are eight reserved names, so out[0] to out[7] are the refused loads, followed by set at
  // 8, save at 9, the settings.json load at 10 and get_tasks at 11.
  ASSERT_EQ(out.size(), std::size(own) + 4);
  for (std::size_t i = 0; i < std::size(own); ++i) {
    EXPECT_EQ(out[i], (Json{{"err", "invalid store path " + std::string(own[i]) +
                                        ": reserved for the app's own data"}}));
  }
  EXPECT_TRUE(out[std::size(own)].contains("err"));  // no store was opened
  // An ordinary store name still opens and answers with its numeric id, so the refusal covers the
  // reserved names and not loading as a whole.
  EXPECT_TRUE(out[std::size(own) + 2]["ok"].is_number()) << out[std::size(own) + 2];
  EXPECT_EQ(out[std::size(own) + 3]["ok"].size(), 1u);
  EXPECT_EQ(read_file(data_dir() / "reminder_state.json"), memory);
}

// Arrays inside arrays with the innermost empty: a depth of 3 gives "[[[]]]".
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(InvokeToolTest, RequestsNestedPastTheLimitAreRefusedAndWriteNothing) {
  // Raw text is sent so that the test never has to build or dump such a deep value itself. The
  // second line names an unknown command and must still get the nesting error, which shows that
  // depth is checked before the command is looked up.
  auto out = session_text("{\"cmd\": \"get_tasks\", \"args\": {\"x\": " + nested(100000) + "}}\n" +
                          "{\"cmd\": \"no_such_command\", \"args\": " + nested(600) + "}\n" +
                          "{\"cmd\": \"export_user_data_command\", \"args\": {\"snapshot\": " +
                          nested(10000) + "}}\n" + "{\"cmd\": \"get_tasks\"}\n");
  ASSERT_EQ(out.size(), 4u);
  const Json refused = {{"err", "invalid request: JSON nests deeper than 512 levels"}};
  EXPECT_EQ(out[0], refused);
  EXPECT_EQ(out[1], refused);
  EXPECT_EQ(out[2], refused);
  // The session goes on after refused lines and answers the next valid request normally.
  EXPECT_EQ(out[3], (Json{{"ok", Json::array()}}));
  for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("quorvel-export-"));
}

TEST_F(InvokeToolTest, AnExportAtTheLimitKeepsItsLayoutAndStaysSmall) {
  auto out = session_text(
      "{\"cmd\": \"export_user_data_command\", \"args\": {\"snapshot\": " + nested(64) + "}}\n");
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(out[0].contains("ok")) << out[0];
  const std::string text = read_file(out[0]["ok"].get<std::string>());
  EXPECT_TRUE(text.starts_with("[\n  [\n    [\n")) << text.substr(0, 20);
  // The innermost pair sits inside 63 outer arrays at two spaces each, so 126 spaces stand in
  // front of it.
  EXPECT_NE(text.find(std::string(2 * 63, ' ') + "[]"), std::string::npos);
}

// A snapshot wide at depth: every leaf is written after its indentation. No snapshot deeper
// than 64 levels is exported, so the file stays within 70 bytes per byte of the request.
TEST_F(InvokeToolTest, AnExportWritesAtMostSeventyBytesPerByteSent) {
  struct Case {
    std::size_t depth;
    bool exported;
  };
  // Ends up as 20000 zeros with 19999 commas between them, 39999 bytes. At depth 64 each leaf
  // takes 128 spaces, the digit, a comma and a line break, about 131 bytes, so the file comes to
  // roughly 65 times the request.
  std::string leaves = "0";
  for (int i = 1; i < 20000; ++i) leaves += ",0";
  // 64 is the deepest snapshot that may be exported and 65 the first refused. 505 plus the two
  // enclosing objects makes 507 levels, still under the request limit of 512, so that refusal too
  // comes from the export and not from the request reader.
  for (const Case c : {Case{64, true}, Case{65, false}, Case{505, false}}) {
    SCOPED_TRACE(c.depth);
    const std::string request =
        "{\"cmd\": \"export_user_data_command\", \"args\": {\"snapshot\": " +
        std::string(c.depth, '[') + leaves + std::string(c.depth, ']') + "}}\n";
    auto out = session_text(request);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].contains("ok"), c.exported) << out[0].dump().substr(0, 200);
    if (out[0].contains("ok")) {
      const std::size_t written = std::filesystem::file_size(out[0]["ok"].get<std::string>());
      EXPECT_LE(written, 70 * request.size()) << written << " bytes for " << request.size();
      // The snapshot at the limit is written whole, in its layout.
      if (c.exported) {
        // The lower bound keeps the upper one meaningful: a truncated or compact file would pass
        // the limit of 70 easily but fail here.
        EXPECT_GT(written, 60 * request.size()) << written << " bytes for " << request.size();
      }
      // Needed by the later rounds, which expect no export file at all in the shared data
      // directory.
      std::filesystem::remove(out[0]["ok"].get<std::string>());
    } else {
      EXPECT_EQ(out[0], (Json{{"err",
                               "failed to serialise export payload: the snapshot nests deeper "
                               "than 64 levels"}}));
      for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("quorvel-export-"));
    }
  }
}

// A chime requested just before the app ends: GStreamer is started before the chime thread,
// and the end stops the chime and waits for its thread instead of tearing libraries down
// under it.
TEST_F(InvokeToolTest, PlayingTheChimeAndEndingAtOnceEndsCleanly) {
  auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  // Adds up over all runs because events.log lives in the same root and grows from session to
  // session.
  std::size_t requested = 0;
  for (int run = 0; run < 25; ++run) {
    // Runs through 1 to 6 and starts over: run 0 asks for one play, run 5 for six, run 6 for one
    // again. The 25 runs make 85 requests.
    const std::size_t plays = 1 + run % 6;  // up to six: the extras are dropped
    std::vector<Json> requests(plays, Json{{"cmd", "play_native_reminder_sound"}});
    auto out = session(requests);  // checks exit status 0
    requested += plays;
    ASSERT_EQ(out.size(), plays) << run;
    for (const auto& line : out) EXPECT_EQ(line, (Json{{"ok", nullptr}}));
    const std::string err = read_file(root / "err.txt");
    // Both texts would come from the GLib libraries under GStreamer, which report type
    // registration trouble and critical warnings on standard error without changing the exit
    // status.
    EXPECT_EQ(err.find("cannot register"), std::string::npos) << err;
    EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
    // Every request wrote its opening and its closing line before the process ended.
    const std::string log = read_file(data_dir() / "events.log");
    EXPECT_EQ(count(log, "native reminder sound triggered"), requested) << log;
    // Either closing line will do, so the test doesn't depend on the machine being able to play
    // the sound.
    EXPECT_EQ(count(log, "native reminder sound completed") +
                  count(log, "native reminder sound failed: "),
              requested)
        << log;
  }
}

}  // namespace
}  // namespace quorvel::testing
