/*
 * Checks how tasks travel between the database and tasks.json, and how a user-data snapshot is
 * written to a dated file. Tests arrange rows through the store or a raw connection, run an export
 * or import, then compare the returned result, the bytes on disk and the rows. The failure tests
 * share one rule: the earlier file, folder or task list is still there afterwards and no temporary
 * file remains. Each fixture test works in its own temporary folder, so none depends on another.
 */
#include "database/task_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>

#include "database/rfc3339.h"
#include "database/task_json.h"
#include "database/task_queries.h"
#include "store_fixture.h"

namespace quorvel::database {
namespace {

using testing::RawDb;
using testing::read_file;
using testing::StoreTest;
using testing::TempDir;
using testing::TestApp;
using testing::write_file;

class TaskFiles : public StoreTest {
 protected:
  std::filesystem::path tasks_file() const { return data_dir() / "tasks.json"; }

  // A fatal assertion cannot be used in a function that returns a value, so a failed read is
  // recorded and an empty list stands in for it.
  std::vector<Task> list() {
    auto tasks = get_tasks(app_);
    EXPECT_TRUE(tasks.ok()) << tasks.error();
    return tasks.ok() ? *tasks : std::vector<Task>{};
  }

  // Folder entries other than the expected ones (left-over temporary files).
  std::vector<std::string> stray_files() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
      const std::string name = entry.path().filename().string();
      // The bare file name is tested, so a "tmp" higher up in the path does not count. The folder
      // must already exist, or the iterator throws.
      if (name.find("tmp") != std::string::npos) out.push_back(name);
    }
    return out;
  }
};

TEST_F(TaskFiles, ExportOfAnEmptyStoreIsAnEmptyArray) {
  auto path = export_tasks(app_);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, tasks_file());
  EXPECT_EQ(read_file(tasks_file()), "[]");
  auto imported = import_tasks(app_);
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_TRUE(imported->empty());
}

TEST_F(TaskFiles, ExportWritesThePrettyListAndImportRestoresItButPriority) {
  ASSERT_TRUE(insert_task(app_, "one", "2025-03-01T09:00:00Z", "daily", "sky").ok());
  // The quotes and the newline make the round trip depend on correct JSON escaping.
  auto two = insert_task(app_, "two \"quoted\"\n", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(two.ok());
  ASSERT_TRUE(update_task_priority(app_, two->id, "now").ok());
  ASSERT_TRUE(toggle_task_completion(app_, two->id).ok());
  const std::vector<Task> before = list();

  ASSERT_TRUE(export_tasks(app_).ok());
  EXPECT_EQ(read_file(tasks_file()), *serialize_tasks_pretty(before));
  EXPECT_TRUE(stray_files().empty());

  // With the table emptied, the tasks found after the import can only have come from the file.
  ASSERT_TRUE(clear_tasks(app_).ok());
  auto imported = import_tasks(app_);
  ASSERT_TRUE(imported.ok()) << imported.error();
  std::vector<Task> expected = before;
  // Import does not carry priority over: the second task was exported as "now" and comes back as
  // "next".
  for (Task& t : expected) t.priority = "next";
  EXPECT_EQ(*imported, expected);
  EXPECT_EQ(list(), expected);
  EXPECT_TRUE(std::filesystem::exists(tasks_file()));
}

TEST_F(TaskFiles, ImportAcceptsBothFormsWithDefaults) {
  std::filesystem::create_directories(data_dir());
  // The first record is an object that leaves out most keys, the second an array read by position:
  // id, title, due date, completed. The "later" given in the object is dropped on import, just as
  // in the round trip above.
  write_file(tasks_file(), R"([{"id":"a","title":"A","is_completed":false,"priority":"later"},
                 ["b","B",null,true]])");
  auto imported = import_tasks(app_);
  ASSERT_TRUE(imported.ok()) << imported.error();
  ASSERT_EQ(imported->size(), 2u);
  EXPECT_EQ((*imported)[0].id, "a");
  EXPECT_EQ((*imported)[0].sort_order, 0);
  EXPECT_EQ((*imported)[0].recurrence, "none");
  EXPECT_EQ((*imported)[0].priority, "next");
  EXPECT_FALSE((*imported)[0].created_at.empty());
  EXPECT_EQ((*imported)[1].id, "b");
  EXPECT_TRUE((*imported)[1].is_completed);
}

TEST_F(TaskFiles, BadImportsChangeNothing) {
  ASSERT_TRUE(insert_task(app_, "keep me", std::nullopt, std::nullopt, std::nullopt).ok());
  const std::vector<Task> before = list();

  auto missing = import_tasks(app_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No tasks export file found to import.");

  const std::string task = R"({"id":"d","title":"D","is_completed":false})";
  // The expected texts show which stage stops the import: reading, parsing or inserting. In "bad
  // record" the second line is a space and {"id":"e"}, so column 11 is the closing brace, where
  // the absent title is noticed.
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"object", task,
       "failed to parse tasks: invalid type: map, expected a sequence at line 1 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF[]",
       "failed to parse tasks: expected value at line 1 column 1"},
      {"bad record", "[" + task + ",\n {\"id\":\"e\"}]",
       "failed to parse tasks: missing field `title` at line 2 column 11"},
      {"not utf-8", "[\"\xFF\"]", "failed to read import file: stream did not contain valid UTF-8"},
      {"duplicate id", "[" + task + "," + task + "]",
       "failed to insert imported task: UNIQUE constraint failed: tasks.id"},
  };
  for (const Case& c : cases) {
    write_file(tasks_file(), c.bytes);
    auto imported = import_tasks(app_);
    ASSERT_FALSE(imported.ok()) << c.name;
    EXPECT_EQ(imported.error(), c.error) << c.name;
    // In the duplicate case the first record is valid and the second fails, so an unchanged list
    // means that the first insert was undone as well.
    EXPECT_EQ(list(), before) << c.name;
  }

  std::filesystem::remove(tasks_file());
  std::filesystem::create_directory(tasks_file());
  auto directory = import_tasks(app_);
  ASSERT_FALSE(directory.ok());
  // rfind with start position 0 is a prefix test; the system's own wording after the prefix is
  // left open.
  EXPECT_EQ(directory.error().rfind("failed to read import file: ", 0), 0u) << directory.error();
  EXPECT_EQ(list(), before);
}

TEST_F(TaskFiles, FailedExportLeavesThePreviousFile) {
  ASSERT_TRUE(export_tasks(app_).ok());
  ASSERT_TRUE(insert_task(app_, "new", std::nullopt, std::nullopt, std::nullopt).ok());
  // A file-size limit makes the write fail part-way, whatever the process's rights.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit returns an
  // error that the export can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without extra rights. Sixteen bytes
  // hold "[]" but not a list with one task.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto failed = export_tasks(app_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the handler are put back before any assertion, because a fatal one would leave
  // the test with both still changed.
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("failed to serialize tasks: File too large", 0), 0u)
      << failed.error();
  EXPECT_EQ(read_file(tasks_file()), "[]");
  EXPECT_TRUE(stray_files().empty());

  // A folder in the file's place: the rename fails and the folder stays.
  std::filesystem::remove(tasks_file());
  // A regular file cannot be renamed over a folder, so this failure comes after the temporary file
  // has been written.
  std::filesystem::create_directories(tasks_file() / "inside");
  auto blocked = export_tasks(app_);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().rfind("failed to create export file: ", 0), 0u) << blocked.error();
  EXPECT_TRUE(std::filesystem::is_directory(tasks_file() / "inside"));
  EXPECT_TRUE(stray_files().empty());
}

TEST_F(TaskFiles, ARowThatIsNotUtf8FailsTheExportAndKeepsThePreviousFile) {
  ASSERT_TRUE(export_tasks(app_).ok());
  {
    RawDb db(db_file());
    // The cast keeps the bytes and marks them as text. 0x42 is "B", while 0xff cannot occur in
    // UTF-8, so reading the title fails.
    db.exec("INSERT INTO tasks (id, title, created_at) VALUES ('bad', CAST(x'42ff' AS TEXT), 'c')");
  }
  auto failed = export_tasks(app_);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "failed to map task row: Invalid UTF-8 text in column title");
  EXPECT_EQ(read_file(tasks_file()), "[]");
  EXPECT_TRUE(stray_files().empty());
}

TEST_F(TaskFiles, ExportRemovesTempFilesThatKilledExportsLeftBehind) {
  ASSERT_TRUE(export_tasks(app_).ok());  // creates the folder
  for (const char* name : {".tasks.json.D3adXX.quorvel-tmp", "tasks.json.D3adYY.tmp"}) {
    write_file(data_dir() / name, "[{\"id\":");
    // Two hours of age make the files look abandoned. Removal of fresh ones is not tested here.
    std::filesystem::last_write_time(
        data_dir() / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  }
  ASSERT_EQ(stray_files().size(), 2u);
  ASSERT_TRUE(export_tasks(app_).ok());
  EXPECT_TRUE(stray_files().empty());
  EXPECT_EQ(read_file(tasks_file()), "[]");
}

TEST_F(TaskFiles, UserDataExportSortsKeysAtEveryDepth) {
  const auto snapshot = nlohmann::json::parse(
      R"({"tasks":[{"title":"t","id":"a"}],"settings":{"theme":"dark","accent":"x"},
          "exportedAt":"2025-03-01T08:15:30.000Z","scribbles":{"version":1,"pages":[]},
          "unicode":"caf\u00e9 \u2603"})");
  // The date is taken on both sides of the call, since midnight UTC may pass during the export and
  // either name is then right.
  const std::string date_before = format_utc_date(Clock::now());
  auto path = export_user_data_command(app_, snapshot);
  const std::string date_after = format_utc_date(Clock::now());
  ASSERT_TRUE(path.ok()) << path.error();
  const std::string name = std::filesystem::path(*path).filename().string();
  EXPECT_TRUE(name == "quorvel-export-" + date_before + ".json" ||
              name == "quorvel-export-" + date_after + ".json")
      << name;
  EXPECT_EQ(std::filesystem::path(*path).parent_path(), data_dir());
  // The layout has two-space indents, an empty array on one line, non-ASCII text unescaped and no
  // final newline.
  EXPECT_EQ(read_file(*path),
            "{\n"
            "  \"exportedAt\": \"2025-03-01T08:15:30.000Z\",\n"
            "  \"scribbles\": {\n"
            "    \"pages\": [],\n"
            "    \"version\": 1\n"
            "  },\n"
            "  \"settings\": {\n"
            "    \"accent\": \"x\",\n"
            "    \"theme\": \"dark\"\n"
            "  },\n"
            "  \"tasks\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"title\": \"t\"\n"
            "    }\n"
            "  ],\n"
            "  \"unicode\": \"caf\u00E9 \u2603\"\n"
            "}");

  auto second = export_user_data_command(app_, nlohmann::json{{"b", 1}, {"a", nullptr}});
  ASSERT_TRUE(second.ok());
  // On the same day the second export reuses the name and must replace the longer first text
  // completely.
  if (*second == *path) {
    EXPECT_EQ(read_file(*second), "{\n  \"a\": null,\n  \"b\": 1\n}");
  }
  EXPECT_TRUE(stray_files().empty());
}

TEST_F(TaskFiles, UserDataExportWriteFailureKeepsWhatIsThere) {
  const std::string name = "quorvel-export-" + format_utc_date(Clock::now()) + ".json";
  // A folder with the name of today's export blocks the write whatever rights the process has.
  std::filesystem::create_directories(data_dir() / name / "kept");
  auto result = export_user_data_command(app_, nlohmann::json{{"a", 1}});
  if (result.ok()) GTEST_SKIP() << "the UTC date changed during the test";
  EXPECT_EQ(result.error().rfind("failed to write export file: ", 0), 0u) << result.error();
  EXPECT_TRUE(std::filesystem::is_directory(data_dir() / name / "kept"));
  EXPECT_TRUE(stray_files().empty());
}

TEST(UserDataExport, NeedsTheManagedPaths) {
  TempDir dir;
  // The fallback folder is usable, yet this export must refuse it and leave it empty.
  const TestApp app = TestApp::unmanaged(dir.path());
  auto result = export_user_data_command(app, nlohmann::json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "application paths unavailable");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  testing::write_file(dir.path() / "blocker", "x");
  // The parent of the requested folder is a regular file, so creating the folder has to fail.
  auto blocked = export_user_data_command(TestApp(dir.path() / "blocker" / "d"), 1);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().rfind("failed to create data directory: ", 0), 0u) << blocked.error();
}

}  // namespace
}  // namespace quorvel::database
