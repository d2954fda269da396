// Another connection holding the write lock: writers wait for it (up to the 5 s busy
// timeout), fail with their own prefix when it is not released, and change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "database/task_files.h"
#include "database/task_json.h"
#include "database/task_queries.h"
#include "store_fixture.h"

namespace quorvel::database {
namespace {

using testing::RawDb;
using testing::StoreTest;
using Ms = std::chrono::milliseconds;

Ms since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

TEST_F(StoreTest, WriterWaitsForABrieflyHeldLock) {
  ASSERT_TRUE(get_tasks(app_).ok());
  RawDb holder(db_file());
  holder.exec("BEGIN IMMEDIATE; INSERT INTO tasks (id, title, created_at) VALUES ('h', 'H', 'c');");
  // The writer cannot finish before the commit, which comes at least 300 ms after start.
  const auto start = std::chrono::steady_clock::now();
  auto released = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(Ms(300));
    holder.exec("COMMIT");
  });
  auto task = insert_task(app_, "after the lock", std::nullopt, std::nullopt, std::nullopt);
  const Ms waited = since(start);
  released.get();
  ASSERT_TRUE(task.ok()) << task.error();
  EXPECT_GE(waited, Ms(300));
  EXPECT_EQ(get_tasks(app_)->size(), 2u);
}

TEST_F(StoreTest, LockHeldPastTheTimeoutFailsWritersAndChangesNothing) {
  ASSERT_TRUE(insert_task(app_, "existing", std::nullopt, std::nullopt, std::nullopt).ok());
  const std::vector<Task> before = *get_tasks(app_);
  const std::string exported = *serialize_tasks_pretty({});
  testing::write_file(data_dir() / "tasks.json", exported);

  RawDb holder(db_file());
  holder.exec("BEGIN IMMEDIATE; UPDATE tasks SET title = 'uncommitted';");

  // Three writers wait out the timeout side by side, so the suite pays for it once.
  const auto start = std::chrono::steady_clock::now();
  auto insert = std::async(std::launch::async, [&] {
    return insert_task(app_, "blocked", std::nullopt, std::nullopt, std::nullopt);
  });
  auto import = std::async(std::launch::async, [&] { return import_tasks(app_); });
  auto replace = std::async(std::launch::async, [&] { return replace_cached_tasks(app_, {}); });
  auto reorder = std::async(std::launch::async,
                            [&] { return update_task_sort_order(app_, {before.front().id}); });
  const auto inserted = insert.get();
  const auto imported = import.get();
  const auto replaced = replace.get();
  const auto reordered = reorder.get();
  const Ms waited = since(start);
  holder.exec("ROLLBACK");

  ASSERT_FALSE(inserted.ok());
  EXPECT_EQ(inserted.error(), "failed to insert task: database is locked");
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "failed to clear existing tasks: database is locked");
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.error(), "failed to clear existing tasks: database is locked");
  ASSERT_FALSE(reordered.ok());
  EXPECT_EQ(reordered.error(), "failed to update sort order: database is locked");
  EXPECT_GE(waited, Ms(4900));
  EXPECT_EQ(*get_tasks(app_), before);
}

}  // namespace
}  // namespace quorvel::database
