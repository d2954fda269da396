#include <sqlite3.h>

#include "database/connection.h"
#include "database/sqlite_statement.h"
#include "database/task_queries.h"
#include "lib/app_data_source.h"
#include "tests/lib/app_fixture.h"

namespace quorvel::testing {
namespace {

using shell::Json;

class CommandBodiesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    build();
  }
  Json create(Json args) {
    auto result = call("create_task_command", std::move(args));
    EXPECT_TRUE(result.ok) << result.error;
    return result.value;
  }
};

TEST_F(CommandBodiesTest, CreateChoosesRecurrenceAndInkByKeyPrecedence) {
  auto plain = create({{"title", "Water plants"}, {"due_date", "2025-01-01T00:00:00Z"}});
  EXPECT_EQ(plain["due_date"], nullptr);
  EXPECT_EQ(plain["recurrence"], "none");
  EXPECT_EQ(plain["ink"], nullptr);
  EXPECT_EQ(create({{"title", "a"}, {"recurrencePattern", "weekly"}})["recurrence"], "weekly");
  EXPECT_EQ(
      create(
          {{"title", "a"}, {"recurrence", "daily"}, {"recurrencePattern", "weekly"}})["recurrence"],
      "daily");
  EXPECT_EQ(create({{"title", "a"}, {"recurrence", ""}})["recurrence"], "");
  EXPECT_EQ(create({{"title", "a"}, {"ink", " ember "}})["ink"], " ember ");
  EXPECT_EQ(create({{"title", "a"}, {"ink", nullptr}, {"inkId", "sky"}})["ink"], "sky");
}

TEST_F(CommandBodiesTest, UpdateInkTrimsAndTreatsBlankAsNone) {
  std::string id = create({{"title", "a"}, {"ink", "sage"}})["id"];
  auto ink_after = [&](Json args) {
    args["id"] = id;
    auto result = call("update_task_ink_command", args);
    EXPECT_TRUE(result.ok) << result.error;
    return result.value["ink"];
  };
  EXPECT_EQ(ink_after({{"ink", " ember "}}), "ember");
  EXPECT_EQ(ink_after({{"ink", "   "}}), nullptr);
  EXPECT_EQ(ink_after({{"ink", nullptr}, {"inkId", " forest"}}), "forest");
  EXPECT_EQ(ink_after({{"ink", ""}, {"inkId", "sky"}}), nullptr);
  EXPECT_EQ(ink_after(Json::object()), nullptr);
}

TEST_F(CommandBodiesTest, DueDateNullClearsAndEmptyIsKept) {
  std::string id = create({{"title", "a"}, {"dueDate", "2030-01-01T10:00:00Z"}})["id"];
  auto cleared = call("update_task_due_date_command", {{"id", id}, {"dueDate", nullptr}});
  EXPECT_EQ(cleared.value["due_date"], nullptr);
  auto empty = call("update_task_due_date_command", {{"id", id}, {"dueDate", ""}});
  EXPECT_EQ(empty.value["due_date"], "");
}

// The metadata column as stored, in insertion order; null for none.
std::vector<Json> stored_metadata(const std::filesystem::path& data_dir) {
  auto connection = database::open_connection(data_dir);
  EXPECT_TRUE(connection.ok()) << connection.error();
  std::vector<Json> out;
  if (!connection) return out;
  auto stmt = database::prepare(connection->handle(),
                                "SELECT metadata FROM metrics_events ORDER BY id", "test: ");
  EXPECT_TRUE(stmt.ok()) << stmt.error();
  if (!stmt) return out;
  while (sqlite3_step(stmt->get()) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt->get(), 0);
    out.push_back(text ? Json(reinterpret_cast<const char*>(text)) : Json(nullptr));
  }
  return out;
}

TEST_F(CommandBodiesTest, MetricMetadataIsStoredCompactWithSortedKeys) {
  EXPECT_EQ(call("log_metric_event_command",
                 {{"kind", "task_created"}, {"metadata", {{"taskId", "t"}, {"ink", "é"}}}})
                .value,
            nullptr);
  EXPECT_TRUE(
      call("log_metric_event_command", {{"kind", "task_created"}, {"metadata", nullptr}}).ok);
  // Members in byte order of their names at every depth, whatever order the page used.
  EXPECT_TRUE(call("log_metric_event_command",
                   {{"kind", "task_created"},
                    {"metadata", {{"z", {{"b", 1}, {"B", 2}, {"a", {3, "x"}}}}, {"Y", true}}}})
                  .ok);
  EXPECT_EQ(stored_metadata(data_dir),
            (std::vector<Json>{"{\"ink\":\"é\",\"taskId\":\"t\"}", nullptr,
                               "{\"Y\":true,\"z\":{\"B\":2,\"a\":[3,\"x\"],\"b\":1}}"}));
  auto blank = call("log_metric_event_command", {{"kind", "   "}});
  EXPECT_EQ(blank.error, "metric kind must not be empty");
  auto summary = call("get_metrics_summary_command");
  ASSERT_TRUE(summary.ok) << summary.error;
  ASSERT_EQ(summary.value.size(), 1u);
  EXPECT_EQ(summary.value[0]["kind"], "task_created");
  EXPECT_EQ(summary.value[0]["total"], 3);
}

TEST_F(CommandBodiesTest, AMetricKindThatIsNoTextIsRejectedNotThrown) {
  ASSERT_TRUE(call("log_metric_event_command", {{"kind", "opened"}}).ok);
  {
    auto connection = database::open_connection(data_dir);
    ASSERT_TRUE(connection.ok()) << connection.error();
    ASSERT_EQ(sqlite3_exec(connection->handle(),
                           "INSERT INTO metrics_events (kind) VALUES (CAST(X'FF61' AS TEXT))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  auto summary = call("get_metrics_summary_command");
  EXPECT_FALSE(summary.ok);
  EXPECT_EQ(summary.error,
            "failed to map metrics summary row: Conversion error from type Text at index: 0, "
            "invalid utf-8 sequence of 1 bytes from index 0");
}

TEST_F(CommandBodiesTest, ExportAnswersThePathAndImportRestoresIt) {
  create({{"title", "keep me"}});
  auto exported = call("export_tasks_command");
  ASSERT_TRUE(exported.ok) << exported.error;
  EXPECT_EQ(exported.value, (data_dir / "tasks.json").string());
  EXPECT_TRUE(call("clear_tasks_command").ok);
  auto imported = call("import_tasks_command");
  ASSERT_TRUE(imported.ok) << imported.error;
  ASSERT_EQ(imported.value.size(), 1u);
  EXPECT_EQ(imported.value[0]["title"], "keep me");
}

TEST_F(CommandBodiesTest, UserDataExportListsMembersInByteOrderOfTheirNames) {
  Json snapshot = {{"tasks", Json::array({{{"title", "a"}, {"id", "1"}}})},
                   {"settings", {{"theme", "dark"}, {"accent", "ember"}}},
                   {"exportedAt", "2025-01-01T00:00:00.000Z"}};
  auto exported = call("export_user_data_command", {{"snapshot", snapshot}});
  ASSERT_TRUE(exported.ok) << exported.error;
  EXPECT_EQ(read_file(exported.value.get<std::string>()),
            "{\n  \"exportedAt\": \"2025-01-01T00:00:00.000Z\",\n  \"settings\": {\n"
            "    \"accent\": \"ember\",\n    \"theme\": \"dark\"\n  },\n  \"tasks\": [\n"
            "    {\n      \"id\": \"1\",\n      \"title\": \"a\"\n    }\n  ]\n}");
}

TEST_F(CommandBodiesTest, ImportWithoutFileFailsWithItsSentence) {
  EXPECT_EQ(call("import_tasks_command").error, "No tasks export file found to import.");
}

TEST_F(CommandBodiesTest, LogDebugAppendsALineAndAnswersNull) {
  EXPECT_EQ(call("log_debug_command", {{"message", "hello there"}}).value, nullptr);
  EXPECT_NE(events_log().find(" | hello there\n"), std::string::npos);
}

TEST_F(CommandBodiesTest, StoreErrorsPassThroughUnchanged) {
  const lib::AppDataSource source(*app);
  const std::string id = "no-such-id";
  struct Case {
    const char* command;
    Json args;
    Result<database::Task> store;
  };
  const Case cases[] = {
      {"toggle_task_completion_command",
       {{"id", id}},
       database::toggle_task_completion(source, id)},
      {"update_task_title_command",
       {{"id", id}, {"title", "t"}},
       database::update_task_title(source, id, "t")},
      {"update_task_due_date_command",
       {{"id", id}, {"dueDate", nullptr}},
       database::update_task_due_date(source, id, std::nullopt)},
      {"duplicate_task_command", {{"id", id}}, database::duplicate_task(source, id)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.store.ok()) << c.command;
    auto answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_FALSE(answer.error.empty()) << c.command;
    EXPECT_FALSE(answer.error.starts_with("invalid args")) << c.command;
    EXPECT_EQ(answer.error, c.store.error()) << c.command;
  }
}

// --- window, link and housekeeping commands ---

TEST_F(CommandBodiesTest, WindowCommandsActOnMain) {
  EXPECT_EQ(call("toggle_maximize_window").value, true);
  EXPECT_TRUE(backend->window("main")->state.maximized);
  EXPECT_EQ(call("toggle_maximize_window").value, false);
  EXPECT_EQ(call("get_always_on_top_state").value, true);  // set by the setup hook
  EXPECT_EQ(call("set_always_on_top_state", {{"value", false}}).value, false);
  EXPECT_EQ(call("get_always_on_top_state").value, false);
  EXPECT_EQ(call("minimize_window").value, nullptr);
  EXPECT_TRUE(backend->window("main")->state.minimized);
  EXPECT_EQ(call("close_window").value, nullptr);
  for (const char* command :
       {"close_window", "minimize_window", "toggle_maximize_window", "get_always_on_top_state"})
    EXPECT_EQ(call(command).error, "main window not found") << command;
  EXPECT_EQ(call("set_always_on_top_state", {{"value", true}}).error, "main window not found");
}

TEST_F(CommandBodiesTest, SettingAlwaysOnTopReportsTheShellsFailure) {
  backend->fail_next("set_always_on_top", "refused");
  EXPECT_EQ(call("set_always_on_top_state", {{"value", true}}).error,
            "failed to set always-on-top state: refused");
}

struct LinkCase {
  std::string url;
  std::string opened;  // empty: refused
  std::string error_prefix;
};

TEST_F(CommandBodiesTest, OpensOnlyHttpsAndMailtoLinks) {
  const std::vector<LinkCase> cases = {
      {"  https://example.com/a?b=1  ", "https://example.com/a?b=1", ""},
      {"HTTPS://example.com/", "https://example.com/", ""},
      {"mailto:someone@example.com", "mailto:someone@example.com", ""},
      {"http://example.com/", "", "blocked external url scheme"},
      {"file:///etc/passwd", "", "blocked external url scheme"},
      {"javascript:alert(1)", "", "blocked external url scheme"},
      {"not a url", "", "invalid external url: "},
      {"https://", "", "invalid external url: "},
      // As a browser reads links: blanks encoded, tabs and line breaks dropped, web
      // schemes with any slashes.
      {"https://example.com/a b?q=x y#f g", "https://example.com/a%20b?q=x%20y#f%20g", ""},
      {"https://exa\nmple.com/a\tb\x01"
       "c",
       "https://example.com/ab%01c", ""},
      {"mailto:a@b.example?subject=Hi there", "mailto:a@b.example?subject=Hi%20there", ""},
      {"https:example.com", "https://example.com/", ""},
      {"https:\\\\example.com\\a", "https://example.com/a", ""},
      {"https://user:pa ss@example.com/", "https://user:pa%20ss@example.com/", ""},
      {"https://ex ample.com/", "", "invalid external url: "},
      {"foo:a b", "", "blocked external url scheme"},
  };
  for (const auto& c : cases) {
    backend->clear_records();
    auto result = call("open_external_shell", {{"url", c.url}});
    if (c.opened.empty()) {
      EXPECT_FALSE(result.ok) << c.url;
      EXPECT_TRUE(result.error.starts_with(c.error_prefix)) << c.url << ": " << result.error;
      EXPECT_TRUE(backend->opened().empty()) << c.url;
    } else {
      EXPECT_TRUE(result.ok) << c.url << ": " << result.error;
      ASSERT_EQ(backend->opened().size(), 1u) << c.url;
      EXPECT_EQ(backend->opened()[0], c.opened);
    }
  }
}

TEST_F(CommandBodiesTest, DataDirAndRestart) {
  EXPECT_EQ(call("get_data_dir_command").value, data_dir.string());
  EXPECT_EQ(call("request_restart_command").value, nullptr);
  EXPECT_TRUE(app->restart_requested());
}

TEST_F(CommandBodiesTest, ClearMutationQueuesDeletesWhatIsThere) {
  EXPECT_EQ(call("clear_mutation_queues_command").value, nullptr);
  write_file(data_dir / "scribble-mutations.json", "[]");
  EXPECT_EQ(call("clear_mutation_queues_command").value, nullptr);
  EXPECT_FALSE(std::filesystem::exists(data_dir / "scribble-mutations.json"));
  // A folder in a file's place stops the command at the first name and stays, even empty.
  for (bool empty : {false, true}) {
    std::filesystem::remove_all(data_dir / "task-mutations.json");
    std::filesystem::create_directories(data_dir / "task-mutations.json");
    if (!empty) write_file(data_dir / "task-mutations.json" / "inside", "x");
    write_file(data_dir / "scribble-mutations.json", "[]");
    auto failed = call("clear_mutation_queues_command");
    EXPECT_EQ(failed.error,
              "failed to remove mutation queue task-mutations.json: Is a directory (os error 21)")
        << empty;
    EXPECT_TRUE(std::filesystem::is_directory(data_dir / "task-mutations.json")) << empty;
    EXPECT_TRUE(std::filesystem::exists(data_dir / "scribble-mutations.json")) << empty;
  }
}

}  // namespace
}  // namespace quorvel::testing
