/*
 * Tests how the store finds its data directory, opens the database and brings the schema up to
 * date. The public operations do this themselves on first use, so most tests prepare a directory
 * or a database file, call one operation and then inspect the file through a separate raw
 * connection. Old layouts are built by hand in SQL to drive the column migration. The failure
 * tests pin the prefix that tells which step went wrong: resolving the directory, creating it,
 * preparing the schema or adding a column.
 */
#include "database/connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database/task_queries.h"
#include "store_fixture.h"

namespace quorvel::database {
namespace {

using testing::RawDb;
using testing::StoreTest;
using testing::TempDir;
using testing::TestApp;

// Gives one "type:name;" entry per schema object, sorted by name so that creation order doesn't
// matter. SQLite's own objects are listed too: the autoindex comes from the text primary key,
// sqlite_sequence from an AUTOINCREMENT column.
std::string schema_listing(RawDb& db) {
  std::string out;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db.get(), "SELECT type || ':' || name FROM sqlite_master ORDER BY name", -1,
                     &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    out += ';';
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string task_columns(RawDb& db) {
  std::string out;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db.get(), "PRAGMA table_info(tasks)", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // Column 1 of table_info is the column name, and the rows come in table order, so the result
    // also pins the order of the columns.
    out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    out += ',';
  }
  sqlite3_finalize(stmt);
  return out;
}

TEST_F(StoreTest, FirstOperationCreatesDirectoryFileTablesAndIndexes) {
  ASSERT_FALSE(std::filesystem::exists(data_dir()));
  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok()) << tasks.error();
  EXPECT_TRUE(tasks->empty());
  ASSERT_TRUE(std::filesystem::exists(db_file()));
  RawDb db(db_file());
  EXPECT_EQ(
      schema_listing(db),
      "index:idx_metrics_events_created_at;index:idx_metrics_events_kind;"
      "table:metrics_events;index:sqlite_autoindex_tasks_1;table:sqlite_sequence;table:tasks;");
  EXPECT_EQ(task_columns(db),
            "id,title,due_date,is_completed,completed_at,created_at,sort_order,recurrence,ink,"
            "priority,");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%ALTER%'"), "0");
  // SQLite raises schema_version with each schema change, so an equal number after the second call
  // proves that it altered nothing.
  const std::string before = db.scalar("PRAGMA schema_version");
  ASSERT_TRUE(get_tasks(app_).ok());
  EXPECT_EQ(db.scalar("PRAGMA schema_version"), before);
}

TEST_F(StoreTest, OldTableGainsTheFiveColumnsInOrderWithDefaults) {
  std::filesystem::create_directories(data_dir());
  {
    // The inner scope closes this connection before the store opens the same file.
    RawDb db(db_file());
    db.exec(
        "CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL, due_date TEXT NULL, "
        "is_completed INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT "
        "CURRENT_TIMESTAMP);"
        "INSERT INTO tasks (id, title, due_date, is_completed, created_at) "
        "VALUES ('old', 'Old task', NULL, 1, '2024-01-01T00:00:00+00:00');");
  }
  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok()) << tasks.error();
  RawDb db(db_file());
  // ADD COLUMN puts new columns at the end. A migrated table therefore has completed_at after ink,
  // while a newly created one has it before created_at; code that reads rows must not rely on
  // column positions being the same in both.
  EXPECT_EQ(task_columns(db),
            "id,title,due_date,is_completed,created_at,sort_order,recurrence,ink,completed_at,"
            "priority,");
  ASSERT_EQ(tasks->size(), 1u);
  const Task& t = tasks->front();
  EXPECT_EQ(t.id, "old");
  EXPECT_TRUE(t.is_completed);
  EXPECT_EQ(t.sort_order, 0);
  EXPECT_EQ(t.recurrence, "none");
  EXPECT_EQ(t.ink, std::nullopt);
  // The old row was already completed, but the migration invents no time for it: completed_at
  // stays null.
  EXPECT_EQ(t.completed_at, std::nullopt);
  EXPECT_EQ(t.priority, "next");
}

TEST_F(StoreTest, PartlyMigratedTableGetsOnlyTheMissingColumns) {
  std::filesystem::create_directories(data_dir());
  {
    RawDb db(db_file());
    db.exec(
        "CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL, due_date TEXT NULL, "
        "is_completed INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
        "sort_order INTEGER NOT NULL DEFAULT 0, ink TEXT NULL, extra TEXT);");
  }
  auto connection = open_connection(app_);
  ASSERT_TRUE(connection.ok()) << connection.error();
  ASSERT_TRUE(ensure_schema(*connection).ok());
  // The second run meets a complete table and must succeed without adding a column twice.
  ASSERT_TRUE(ensure_schema(*connection).ok());
  RawDb db(db_file());
  // sort_order and ink exist, so only recurrence, completed_at and priority are appended, after
  // the unknown column "extra", which is kept.
  EXPECT_EQ(task_columns(db),
            "id,title,due_date,is_completed,created_at,sort_order,ink,extra,recurrence,"
            "completed_at,priority,");
}

TEST_F(StoreTest, SchemaFailuresCarryTheirPrefixes) {
  std::filesystem::create_directories(data_dir());
  {
    RawDb db(db_file());
    // A view named like the table: creation is skipped, the column migration then fails.
    db.exec("CREATE VIEW tasks AS SELECT 1 AS id, 'x' AS title;");
  }
  auto tasks = get_tasks(app_);
  ASSERT_FALSE(tasks.ok());
  // sort_order is the first column the migration adds, hence its name in the error.
  EXPECT_EQ(tasks.error(), "failed to add sort_order column: Cannot add a column to a view");

  // Overwrites the database with bytes that lack SQLite's header, so the failure comes from
  // preparing the schema and not from a single column.
  testing::write_file(db_file(), std::string(4096, 'x'));
  auto garbage = get_tasks(app_);
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error(), "failed to initialize database schema: file is not a database");
}

TEST(DataDir, FallsBackToTheShellResolverWhenNoPathsAreManaged) {
  TempDir dir;
  const TestApp app = TestApp::unmanaged(dir.path() / "fallback" / "nested");
  auto resolved = resolve_data_dir(app);
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  EXPECT_EQ(*resolved, dir.path() / "fallback" / "nested");
  EXPECT_TRUE(std::filesystem::is_directory(*resolved));

  // Here the resolver itself fails, and its text must appear after the store's prefix.
  const TestApp broken = TestApp::unmanaged(Error{"no home"});
  auto failed = get_tasks(broken);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "failed to resolve app data dir: no home");
}

TEST(DataDir, PathWithANulByteIsRefused) {
  TempDir dir;
  // The nul is added with an explicit length because a C string would end there. Passed on
  // unchecked, the path would be cut to ".../a", so the test also makes sure that no such
  // directory appears.
  const std::string with_nul = (dir.path() / "a").string() + std::string(1, '\0') + "b";
  const TestApp app{std::filesystem::path(with_nul)};
  auto tasks = get_tasks(app);
  ASSERT_FALSE(tasks.ok());
  EXPECT_EQ(tasks.error(), "failed to create app data directory: path contains a nul byte");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a"));
}

TEST(DataDir, UncreatableDirectoryFailsEveryOperation) {
  TempDir dir;
  testing::write_file(dir.path() / "blocker", "a file where a folder should be");
  const TestApp app(dir.path() / "blocker" / "data");
  // Each operation runs twice, once to see whether it failed and once for its text, so the failure
  // has to be repeatable.
  const std::string errors[] = {
      get_tasks(app).ok() ? "ok" : get_tasks(app).error(),
      insert_task(app, "t", {}, {}, {}).ok() ? "ok" : insert_task(app, "t", {}, {}, {}).error(),
      open_connection(app).ok() ? "ok" : open_connection(app).error()};
  for (const std::string& error : errors) {
    // rfind with position 0 is a prefix test; the rest of the message comes from the system and is
    // left open.
    EXPECT_EQ(error.rfind("failed to create app data directory: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace quorvel::database
