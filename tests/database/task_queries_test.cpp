/*
 * Exercises the task operations against a real database file: creating, listing, ordering,
 * changing, copying, replacing and deleting. Changes go through the store and are checked on the
 * returned task and on a fresh read, while a raw connection plants rows that the store itself
 * would not write. Much depends on sort_order: new tasks get a negative time-based key, reordering
 * assigns positions from zero, and clearing a due date gives a positive key, which moves the task
 * to the end. Each test starts with an empty folder.
 */
#include "database/task_queries.h"

#include <gtest/gtest.h>

#include <regex>

#include "database/rfc3339.h"
#include "store_fixture.h"

namespace quorvel::database {
namespace {

using testing::RawDb;
using testing::read_file;
using testing::StoreTest;

// The 4 is the version digit, and one of 8, 9, a or b marks the variant of a random UUID.
const std::regex kUuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
// The fraction may be absent or have exactly 3, 6 or 9 digits, and UTC is written as +00:00 and
// not as Z.
const std::regex kNow(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

class TaskQueries : public StoreTest {
 protected:
  // Gives no recurrence and no ink, so the store's defaults apply. On failure the test is marked
  // failed and an empty task is returned, since a value-returning function cannot use a fatal
  // assertion.
  Task create(const std::string& title, std::optional<std::string> due = std::nullopt) {
    auto task = insert_task(app_, title, due, std::nullopt, std::nullopt);
    EXPECT_TRUE(task.ok()) << task.error();
    return task.ok() ? *task : Task{};
  }

  // Keeps the order of get_tasks, so one comparison checks both which tasks exist and how they are
  // sorted.
  std::vector<std::string> titles() {
    auto tasks = get_tasks(app_);
    EXPECT_TRUE(tasks.ok()) << tasks.error();
    std::vector<std::string> out;
    if (tasks.ok()) {
      for (const Task& t : *tasks) out.push_back(t.title);
    }
    return out;
  }

  // Puts a row in place exactly as given, bypassing the store's own rules.
  void put_row(const std::string& id, std::optional<std::string> due, bool completed,
               const std::string& created_at, std::int64_t sort_order) {
    // Reading through the store first makes it create the file and the table that the raw insert
    // needs.
    ASSERT_TRUE(get_tasks(app_).ok());
    RawDb db(db_file());
    sqlite3_stmt* stmt = nullptr;
    // ?1 is used for both id and title, so titles() later shows the ids of planted rows.
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO tasks (id, title, due_date, is_completed, created_at, "
                       "sort_order) VALUES (?1, ?1, ?2, ?3, ?4, ?5)",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    // A parameter that is not bound is NULL, which is how a row without a due date is made. An
    // empty string is bound and stays an empty string.
    if (due) {
      sqlite3_bind_text(stmt, 2, due->c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(stmt, 3, completed ? 1 : 0);
    sqlite3_bind_text(stmt, 4, created_at.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 5, sort_order);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }
};

TEST_F(TaskQueries, InsertAnswersTheStoredTask) {
  // The key is the negated creation time in microseconds, so the clock is read on both sides of
  // the call. With readings of 100 and 105 the key must lie between -105 and -100.
  const auto before = unix_micros(Clock::now());
  auto task = insert_task(app_, "  Buy milk  ", "2025-03-01T09:00:00Z", "weekly", "ember");
  const auto after = unix_micros(Clock::now());
  ASSERT_TRUE(task.ok()) << task.error();
  EXPECT_TRUE(std::regex_match(task->id, kUuidV4)) << task->id;
  // Insert keeps the surrounding spaces, whereas update_task_title trims them.
  EXPECT_EQ(task->title, "  Buy milk  ");
  EXPECT_EQ(task->due_date, "2025-03-01T09:00:00Z");
  EXPECT_FALSE(task->is_completed);
  EXPECT_EQ(task->completed_at, std::nullopt);
  EXPECT_TRUE(std::regex_match(task->created_at, kNow)) << task->created_at;
  EXPECT_LE(-after, task->sort_order);
  EXPECT_LE(task->sort_order, -before);
  EXPECT_EQ(task->recurrence, "weekly");
  EXPECT_EQ(task->ink, "ember");
  EXPECT_EQ(task->priority, "next");

  auto plain = insert_task(app_, "Plain", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->recurrence, "none");
  EXPECT_EQ(plain->ink, std::nullopt);
  EXPECT_NE(plain->id, task->id);
}

TEST_F(TaskQueries, InsertAndDueDateChangesWriteLogLines) {
  const Task task = create("Say \"hi\"");
  ASSERT_TRUE(update_task_due_date(app_, task.id, "2025-03-01T09:00:00Z").ok());
  ASSERT_TRUE(update_task_due_date(app_, task.id, std::nullopt).ok());
  // This change must leave no line in the log. The pattern below has to match the whole log, so an
  // extra line would make it fail.
  ASSERT_TRUE(update_task_title(app_, task.id, "quiet").ok());
  const std::string log = read_file(data_dir() / "events.log");
  const std::string t = R"(\S+ \| )";
  // The title goes into the line as it is, inner quotes included. A due date shows as Some("...")
  // when set and as None when cleared or not given.
  const std::regex form(t + R"(create_task title="Say "hi"" due_date=None\n)" + t +
                        "update_task_due_date id=\"" + task.id +
                        R"(" due_date=Some\("2025-03-01T09:00:00Z"\)\n)" + t +
                        "update_task_due_date id=\"" + task.id + "\" due_date=None\n");
  EXPECT_TRUE(std::regex_match(log, form)) << log;
}

TEST_F(TaskQueries, NewerUndatedTasksListFirstUntilReordered) {
  const Task older = create("older");
  const Task newer = create("newer");
  // The later task has the more negative key and so comes first.
  EXPECT_EQ(titles(), (std::vector<std::string>{"newer", "older"}));
  ASSERT_TRUE(update_task_sort_order(app_, {older.id, newer.id}).ok());
  EXPECT_EQ(titles(), (std::vector<std::string>{"older", "newer"}));
  // The reordered tasks now have keys 0 and 1. A new task still gets a negative key, which puts it
  // ahead of both.
  create("third");
  EXPECT_EQ(titles(), (std::vector<std::string>{"third", "older", "newer"}));

  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok());
  EXPECT_EQ((*tasks)[1].sort_order, 0);
  EXPECT_EQ((*tasks)[2].sort_order, 1);
}

TEST_F(TaskQueries, SortOrderListRules) {
  const Task a = create("a");
  const Task b = create("b");
  const Task c = create("c");
  // Unknown ids change nothing, a repeated id keeps its later position, absent ones keep keys.
  ASSERT_TRUE(update_task_sort_order(app_, {a.id, "missing", b.id, a.id}).ok());
  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok());
  ASSERT_EQ(tasks->size(), 3u);
  EXPECT_EQ((*tasks)[0].id, c.id);
  EXPECT_EQ((*tasks)[0].sort_order, c.sort_order);
  EXPECT_EQ((*tasks)[1].id, b.id);
  EXPECT_EQ((*tasks)[1].sort_order, 2);
  EXPECT_EQ((*tasks)[2].id, a.id);
  EXPECT_EQ((*tasks)[2].sort_order, 3);
  // An empty list is accepted and changes nothing.
  ASSERT_TRUE(update_task_sort_order(app_, {}).ok());
  EXPECT_EQ(*get_tasks(app_), *tasks);
}

TEST_F(TaskQueries, ClearingTheDueDateMovesTaskToTheEndSettingItKeepsTheKey) {
  const Task first = create("first");
  const Task dated = create("dated", "2025-03-01T09:00:00Z");
  create("last-created");
  EXPECT_EQ(titles(), (std::vector<std::string>{"dated", "last-created", "first"}));

  // Clearing replaces the negative creation key with a positive one, so the task drops behind the
  // undated tasks that still have theirs.
  auto cleared = update_task_due_date(app_, dated.id, std::nullopt);
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  EXPECT_EQ(cleared->due_date, std::nullopt);
  EXPECT_GT(cleared->sort_order, 0);
  EXPECT_EQ(titles(), (std::vector<std::string>{"last-created", "first", "dated"}));

  auto set = update_task_due_date(app_, first.id, "2030-01-01T00:00:00Z");
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(set->sort_order, first.sort_order);

  // An empty string counts as a due date: it is stored as given and the key stays. Only an absent
  // value clears the date.
  auto empty = update_task_due_date(app_, first.id, "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->due_date, "");
  EXPECT_EQ(empty->sort_order, first.sort_order);
}

TEST_F(TaskQueries, ListOrderAcrossGroups) {
  // Open dated by due time (UTC), then open undated by key; completed dated by due time,
  // then completed undated by creation time ascending.
  put_row("open-undated-2", std::nullopt, false, "2025-01-01T00:00:00Z", 20);
  put_row("open-undated-1", std::nullopt, false, "2025-01-02T00:00:00Z", 10);
  put_row("open-due-0900z", "2025-03-01T09:00:00Z", false, "2025-01-01T00:00:00Z", 0);
  // 10:00 at +02:00 is 08:00 UTC, so this row precedes the 09:00 one, although comparing the texts
  // would put it after.
  put_row("open-due-1000+02", "2025-03-01T10:00:00+02:00", false, "2025-01-01T00:00:00Z", 0);
  put_row("open-due-soon", "soon", false, "2025-01-01T00:00:00Z", 0);
  put_row("open-due-empty", "", false, "2025-01-02T00:00:00Z", 0);
  // The keys -5 and 5 would list the later task first. Completed undated tasks ignore them and go
  // by creation time, oldest first.
  put_row("done-undated-late", std::nullopt, true, "2025-02-01T00:00:00Z", -5);
  put_row("done-undated-early", std::nullopt, true, "2025-01-01T00:00:00Z", 5);
  put_row("done-due", "2024-01-01T00:00:00Z", true, "2025-01-01T00:00:00Z", 0);
  // With equal due times the newer creation time wins, so June comes before May.
  put_row("tie-new", "2026-01-01T00:00:00Z", false, "2025-06-01T00:00:00Z", 0);
  put_row("tie-old", "2026-01-01T00:00:00Z", false, "2025-05-01T00:00:00Z", 0);
  EXPECT_EQ(titles(),
            (std::vector<std::string>{
                "open-due-empty", "open-due-soon",  // unreadable: first, newest first
                "open-due-1000+02", "open-due-0900z", "tie-new", "tie-old", "open-undated-1",
                "open-undated-2", "done-due", "done-undated-early", "done-undated-late"}));
}

TEST_F(TaskQueries, SingleColumnChangesStoreTheirRuleAndAnswerTheRereadTask) {
  const Task task = create("task");
  // Pairs an update function with the field it changes, so one loop can serve three functions of
  // the same signature. The rules differ: titles lose outer spaces, including U+3000 and U+00A0,
  // and may become empty. Priorities must match exactly or turn into "next". A blank recurrence
  // becomes "none", and other text is trimmed but otherwise unchecked.
  struct Case {
    const char* name;
    Result<Task> (*change)(const DataDirSource&, const std::string&, const std::string&);
    std::string input;
    std::string Task::*field;
    std::string stored;
  } cases[] = {
      {"title trimmed", update_task_title, "  Buy milk  ", &Task::title, "Buy milk"},
      {"title unicode trim", update_task_title, "\u3000x\u00A0", &Task::title, "x"},
      {"title blank", update_task_title, "   ", &Task::title, ""},
      {"priority later", update_task_priority, "later", &Task::priority, "later"},
      {"priority now", update_task_priority, "now", &Task::priority, "now"},
      {"priority case", update_task_priority, "Later", &Task::priority, "next"},
      {"priority blank", update_task_priority, " now", &Task::priority, "next"},
      {"recurrence blank", update_task_recurrence, "   ", &Task::recurrence, "none"},
      {"recurrence trailing", update_task_recurrence, "weekly ", &Task::recurrence, "weekly"},
      {"recurrence unchecked", update_task_recurrence, "every full moon", &Task::recurrence,
       "every full moon"},
  };
  // The cases run in order on one task. "Later" follows a stored "now", so the "next" it yields
  // proves that an unknown priority overwrites the old value.
  for (const Case& c : cases) {
    auto changed = c.change(app_, task.id, c.input);
    ASSERT_TRUE(changed.ok()) << c.name << ": " << changed.error();
    EXPECT_EQ((*changed).*c.field, c.stored) << c.name;
    auto reread = get_tasks(app_);
    ASSERT_TRUE(reread.ok());
    // The returned task must equal what a new read gives, so it reflects the stored row and not
    // just the arguments.
    EXPECT_EQ(reread->front(), *changed) << c.name;
    EXPECT_EQ(changed->sort_order, task.sort_order) << c.name;
  }
}

TEST_F(TaskQueries, InkIsStoredAsReceivedOrCleared) {
  const Task task = create("task");
  // Ink keeps its outer spaces, unlike title and recurrence.
  auto inked = update_task_ink(app_, task.id, " sky ");
  ASSERT_TRUE(inked.ok());
  EXPECT_EQ(inked->ink, " sky ");
  auto cleared = update_task_ink(app_, task.id, std::nullopt);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(cleared->ink, std::nullopt);
}

TEST_F(TaskQueries, ToggleSetsAndClearsCompletionTime) {
  const Task task = create("task", "2025-03-01T09:00:00Z");
  auto done = toggle_task_completion(app_, task.id);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(done->is_completed);
  ASSERT_TRUE(done->completed_at.has_value());
  EXPECT_TRUE(std::regex_match(*done->completed_at, kNow));
  EXPECT_EQ(done->sort_order, task.sort_order);
  EXPECT_EQ(done->due_date, task.due_date);

  // Reopening erases the completion time. The third toggle below shows that it is set again
  // afterwards.
  auto reopened = toggle_task_completion(app_, task.id);
  ASSERT_TRUE(reopened.ok());
  EXPECT_FALSE(reopened->is_completed);
  EXPECT_EQ(reopened->completed_at, std::nullopt);

  auto again = toggle_task_completion(app_, task.id);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->completed_at.has_value());
}

TEST_F(TaskQueries, RescheduleReopensAndMovesTheTask) {
  const Task task = create("repeat", "2025-03-01T09:00:00Z");
  // The task is completed first, so that the reschedule has a state and a completion time to
  // reset.
  ASSERT_TRUE(toggle_task_completion(app_, task.id).ok());
  auto next = reschedule_recurring_task(app_, task.id, "2025-03-08T09:00:00Z");
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_FALSE(next->is_completed);
  EXPECT_EQ(next->completed_at, std::nullopt);
  EXPECT_EQ(next->due_date, "2025-03-08T09:00:00Z");
  EXPECT_EQ(next->sort_order, task.sort_order);

  // Without a new date the task goes to the end through a positive key, the same rule as for
  // clearing a due date.
  auto undated = reschedule_recurring_task(app_, task.id, std::nullopt);
  ASSERT_TRUE(undated.ok());
  EXPECT_EQ(undated->due_date, std::nullopt);
  EXPECT_GT(undated->sort_order, 0);
  const std::string log = read_file(data_dir() / "events.log");
  EXPECT_EQ(log.find("reschedule"), std::string::npos);
}

TEST_F(TaskQueries, DuplicateMakesAnOpenCopy) {
  Task source = create("Plan", "2025-03-01T09:00:00Z");
  ASSERT_TRUE(update_task_recurrence(app_, source.id, "monthly").ok());
  ASSERT_TRUE(update_task_ink(app_, source.id, "forest").ok());
  ASSERT_TRUE(update_task_priority(app_, source.id, "later").ok());
  // The source is completed before it is copied, to show that neither its state nor its completion
  // time is carried over.
  ASSERT_TRUE(toggle_task_completion(app_, source.id).ok());
  auto copy = duplicate_task(app_, source.id);
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_NE(copy->id, source.id);
  EXPECT_TRUE(std::regex_match(copy->id, kUuidV4));
  EXPECT_EQ(copy->title, "Plan (copy)");
  EXPECT_FALSE(copy->is_completed);
  EXPECT_EQ(copy->completed_at, std::nullopt);
  EXPECT_EQ(copy->due_date, "2025-03-01T09:00:00Z");
  EXPECT_EQ(copy->recurrence, "monthly");
  EXPECT_EQ(copy->ink, "forest");
  EXPECT_EQ(copy->priority, "later");
  // The copy gets its own creation key, which is more negative than the source's, so the copy
  // counts as the newer task.
  EXPECT_LT(copy->sort_order, source.sort_order);
  EXPECT_EQ(get_tasks(app_)->size(), 2u);
}

TEST_F(TaskQueries, UnknownIdsFailInTheRereadAndChangeNothing) {
  const Task task = create("keep");
  const std::string missing = "failed to load task with id x: Query returned no rows";
  // All eight calls run while the array is being built, before the first check. An update that
  // matches no row is not an error in SQL, so the failure comes from loading the task afterwards.
  const Result<Task> results[] = {
      update_task_title(app_, "x", "t"),         update_task_due_date(app_, "x", "d"),
      update_task_priority(app_, "x", "now"),    update_task_recurrence(app_, "x", "daily"),
      update_task_ink(app_, "x", "sky"),         toggle_task_completion(app_, "x"),
      reschedule_recurring_task(app_, "x", "d"), duplicate_task(app_, "x"),
  };
  for (const auto& result : results) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), missing);
  }
  // Deleting loads nothing afterwards, so an unknown id counts as success.
  ASSERT_TRUE(delete_task(app_, "x").ok());
  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok());
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(tasks->front(), task);
}

TEST_F(TaskQueries, DeleteAndClear) {
  const Task a = create("a");
  create("b");
  ASSERT_TRUE(delete_task(app_, a.id).ok());
  EXPECT_EQ(titles(), (std::vector<std::string>{"b"}));
  ASSERT_TRUE(clear_tasks(app_).ok());
  EXPECT_TRUE(titles().empty());
}

TEST_F(TaskQueries, ReplaceCachedTasksKeepsKeysAndDropsPriority) {
  create("old");
  Task a;
  a.id = "a";
  a.title = "A";
  a.due_date = "2025-03-01T09:00:00Z";
  a.created_at = "2025-01-01T00:00:00Z";
  a.sort_order = 42;
  a.priority = "now";
  a.ink = "sky";
  Task b = a;
  b.id = "b";
  b.title = "B";
  b.due_date.reset();
  b.is_completed = true;
  b.completed_at = "2025-01-02T00:00:00Z";
  // Has the id of a but a different title, which shows what happens when an id occurs twice.
  Task a_again = a;
  a_again.title = "A later";

  // The later of two records with the same id wins, so two tasks remain. An import rejects such a
  // list instead. The task "old" is gone, because the given list replaces the whole table.
  ASSERT_TRUE(replace_cached_tasks(app_, {a, b, a_again}).ok());
  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok()) << tasks.error();
  ASSERT_EQ(tasks->size(), 2u);
  Task expected_a = a_again;
  // The sort key of 42 and the other fields are kept, but the "now" priority is reset.
  expected_a.priority = "next";
  Task expected_b = b;
  expected_b.priority = "next";
  EXPECT_EQ((*tasks)[0], expected_a);
  EXPECT_EQ((*tasks)[1], expected_b);

  ASSERT_TRUE(replace_cached_tasks(app_, {}).ok());
  EXPECT_TRUE(titles().empty());
}

TEST_F(TaskQueries, RowsOfTheWrongStorageClassFailTheWholeList) {
  create("fine");
  // SQLite keeps a value that does not fit the declared column type in its own storage class, so
  // such rows can exist. The tuples list id, title, created_at and is_completed, while the index
  // in the message counts the columns that the store reads from zero, which makes created_at
  // number 5.
  struct Case {
    const char* row;
    const char* error;
  } cases[] = {
      {"('bad', x'41', 'c', 0)", "Invalid column type Blob at index: 1, name: title"},
      {"('bad', 'B', 'c', 'yes')", "Invalid column type Text at index: 3, name: is_completed"},
      {"('bad', 'B', x'00', 0)", "Invalid column type Blob at index: 5, name: created_at"},
      {"('bad', 'B', 'c', 0.5)", "Invalid column type Real at index: 3, name: is_completed"},
      {"title that is not UTF-8", nullptr},
  };
  for (const Case& c : cases) {
    {
      RawDb db(db_file());
      // Removes the row of the previous case, whose id would otherwise collide with the new one.
      db.exec("DELETE FROM tasks WHERE id = 'bad'");
      // A null error marks the last case, where row is only a label and the title bytes are
      // planted by the other statement.
      if (c.error != nullptr) {
        db.exec(std::string("INSERT INTO tasks (id, title, created_at, is_completed) VALUES ") +
                c.row);
      } else {
        db.exec(
            "INSERT INTO tasks (id, title, created_at) VALUES ('bad', CAST(x'42ff' AS TEXT), 'c')");
      }
    }
    auto tasks = get_tasks(app_);
    ASSERT_FALSE(tasks.ok()) << c.row;
    if (c.error != nullptr) {
      EXPECT_EQ(tasks.error(), std::string("failed to map task row: ") + c.error);
    } else {
      EXPECT_EQ(tasks.error(), "failed to map task row: Invalid UTF-8 text in column title");
    }
    // Loading the single row fails on the same data, but under a prefix that names the id.
    auto one = toggle_task_completion(app_, "bad");
    ASSERT_FALSE(one.ok());
    EXPECT_EQ(one.error().rfind("failed to load task with id bad: ", 0), 0u) << one.error();
  }
}

TEST_F(TaskQueries, NullPriorityInAnOldTableReadsAsNext) {
  // The priority column allows NULL here and the insert leaves it out. The completed value 7 shows
  // that a number other than 1 also reads as completed.
  seed_database(
      "CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL, due_date TEXT NULL, "
      "is_completed INTEGER NOT NULL DEFAULT 0, completed_at TEXT NULL, created_at TEXT NOT "
      "NULL, "
      "sort_order INTEGER NOT NULL DEFAULT 0, recurrence TEXT NOT NULL DEFAULT 'none', "
      "ink TEXT NULL, priority TEXT NULL);"
      "INSERT INTO tasks (id, title, created_at, is_completed) VALUES ('p', 'P', 'c', 7);");
  auto tasks = get_tasks(app_);
  ASSERT_TRUE(tasks.ok()) << tasks.error();
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(tasks->front().priority, "next");
  EXPECT_TRUE(tasks->front().is_completed);
}

TEST_F(TaskQueries, TitlesAreBoundNotSpliced) {
  // If the title were pasted into the SQL text, its quote would end the string and the rest would
  // run as a statement. The rename below tries the same with a double quote.
  const std::string hostile = "x'); DROP TABLE tasks; --";
  const Task task = create(hostile);
  EXPECT_EQ(task.title, hostile);
  auto renamed = update_task_title(app_, task.id, "\"; DELETE FROM tasks; --");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(titles(), (std::vector<std::string>{"\"; DELETE FROM tasks; --"}));
}

}  // namespace
}  // namespace quorvel::database
