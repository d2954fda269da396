// The task store against the floor: the same SQL (task_sql.h) through raw SQLite calls on one kept
// connection with statements prepared once. Prints a side-by-side table of both after
// the usual benchmark output.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/connection.h"
#include "database/task_files.h"
#include "database/task_json.h"
#include "database/task_queries.h"
#include "database/task_sql.h"
#include "main/allocator.h"

namespace {

using namespace quorvel;
using namespace quorvel::database;
namespace fs = std::filesystem;

// Serves one fixed folder as the data directory, so the store functions can be called with no
// running application. app_paths() hands out a pointer into this object, so it must outlive its
// use; Dataset keeps it on the heap for its own lifetime.
class BenchApp : public DataDirSource {
 public:
  explicit BenchApp(fs::path dir) : paths_{std::move(dir)} {}
  const AppPaths* app_paths() const override { return &paths_; }
  Result<fs::path> app_data_dir() const override { return paths_.data_dir; }

 private:
  AppPaths paths_;
};

// A realistic mix: some dated, some completed, inks on a third.
std::vector<Task> sample_tasks(int count) {
  std::vector<Task> tasks;
  tasks.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Task t;
    char id[40];
    // The counter is padded to twelve digits, so each id is unique and 36 characters long, which
    // fits the 40-byte buffer with its terminator: i = 7 ends in 000000000007.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    t.id = id;
    t.title = "Task number " + std::to_string(i) + " with a title of usual length";
    if (i % 3 == 0) t.due_date = "2025-03-" + std::to_string(1 + i % 28) + "T09:00:00.000Z";
    t.is_completed = i % 4 == 0;
    // Set just for completed tasks, so the flag and the timestamp agree in the sample rows.
    if (t.is_completed) t.completed_at = "2025-02-01T10:00:00.123+00:00";
    // The fraction stays three digits wide: i = 0 gives 100, i = 899 gives 999 and i = 900 starts
    // again at 100.
    t.created_at = "2025-01-01T08:00:00." + std::to_string(100 + i % 900) + "+00:00";
    // Falls by one with each task, so the sort orders are distinct and later tasks have lower
    // values.
    t.sort_order = -1735718400000000LL - i;
    t.recurrence = i % 5 == 0 ? "weekly" : "none";
    // Remainder 1 here and remainder 0 for due dates mean that no sample task has both an ink and
    // a due date.
    if (i % 3 == 1) t.ink = "ember";
    tasks.push_back(std::move(t));
  }
  return tasks;
}

// Accepts the success codes of both kinds of call: SQLITE_OK from open, prepare and exec,
// SQLITE_DONE and SQLITE_ROW from step. Anything else throws with the connection's last error
// text, so it must run before another call on that connection replaces the message.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

// Owns one SQLite handle for a whole benchmark. Statements from prepare() belong to the caller and
// must be finalized before this object goes away, because sqlite3_close refuses to close a
// connection that still has open statements.
struct RawConnection {
  sqlite3* db = nullptr;
  explicit RawConnection(const fs::path& file) {
    check(
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        db, "open");
    // The store reaches the same database file through connections of its own, so a lock held
    // there is waited for, up to five seconds, instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
  }
  ~RawConnection() { sqlite3_close(db); }
  sqlite3_stmt* prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed explicitly because a string_view need not end in a zero byte.
    check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr), db,
          "prepare");
    return stmt;
  }
  void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }
};

// An empty optional becomes SQL NULL. SQLITE_TRANSIENT makes SQLite copy the text before the call
// returns; this is needed because passing a plain std::string such as t.id builds a temporary
// optional that is gone by the time the statement is stepped.
void bind_text(sqlite3_stmt* stmt, int index, const std::optional<std::string>& text) {
  if (text) {
    sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(stmt, index);
  }
}

// Loads the tasks directly, in one transaction.
void raw_load(sqlite3* db, const std::vector<Task>& tasks) {
  // Clearing the table inside the transaction lets the same tasks be loaded again and again, as
  // the import floor does on each iteration, without old rows piling up or clashing with the new
  // ones.
  check(sqlite3_exec(db, "BEGIN; DELETE FROM tasks;", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(db, kInsertImportedTask.data(),
                           static_cast<int>(kInsertImportedTask.size()), &stmt, nullptr),
        db, "prepare");
  for (const Task& t : tasks) {
    // A stepped statement must be reset before SQLite accepts new bindings; on the first pass this
    // changes nothing. Reset keeps the old values, so bind_text has to write NULL explicitly, or a
    // task without a due date would inherit the previous one's.
    sqlite3_reset(stmt);
    bind_text(stmt, 1, t.id);
    bind_text(stmt, 2, t.title);
    bind_text(stmt, 3, t.due_date);
    sqlite3_bind_int(stmt, 4, t.is_completed ? 1 : 0);
    bind_text(stmt, 5, t.completed_at);
    bind_text(stmt, 6, t.created_at);
    // Needs the 64-bit call: the sample values lie near -1.7e15, far outside the range of int.
    sqlite3_bind_int64(stmt, 7, t.sort_order);
    bind_text(stmt, 8, t.recurrence);
    bind_text(stmt, 9, t.ink);
    check(sqlite3_step(stmt), db, "insert");
  }
  sqlite3_finalize(stmt);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// For columns that hold a value; those that may be NULL go through column_optional. The text is
// copied because SQLite's buffer lasts only until the statement is next stepped, reset or
// finalized.
std::string column_text(sqlite3_stmt* stmt, int i) {
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}
std::optional<std::string> column_optional(sqlite3_stmt* stmt, int i) {
  // The type is asked for before the text is read, since a text conversion can leave the reported
  // column type undefined.
  if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return std::nullopt;
  return column_text(stmt, i);
}
// Reads by position, so the select lists of kSelectAllTasks and kSelectTaskById must both keep
// this column order. The statement must be standing on a row, meaning its last step returned
// SQLITE_ROW.
Task raw_row(sqlite3_stmt* stmt) {
  Task t;
  t.id = column_text(stmt, 0);
  t.title = column_text(stmt, 1);
  t.due_date = column_optional(stmt, 2);
  t.is_completed = sqlite3_column_int64(stmt, 3) != 0;
  t.completed_at = column_optional(stmt, 4);
  t.created_at = column_text(stmt, 5);
  t.sort_order = sqlite3_column_int64(stmt, 6);
  t.recurrence = column_text(stmt, 7);
  t.ink = column_optional(stmt, 8);
  t.priority = column_text(stmt, 9);
  return t;
}

// A data directory holding `count` tasks, with the store's schema in place.
class Dataset {
 public:
  explicit Dataset(int count) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, hence the writable string, and each Dataset
    // gets a folder of its own, so no benchmark sees rows left by another.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    app_ = std::make_unique<BenchApp>(dir_);
    // The store's own code creates the tables, so the raw calls and the store work on the same
    // schema.
    auto connection = open_with_schema(*app_);
    if (!connection) throw std::runtime_error("schema");
    tasks_ = sample_tasks(count);
    raw_load(connection->handle(), tasks_);
  }
  ~Dataset() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const BenchApp& app() const { return *app_; }
  const fs::path& dir() const { return dir_; }
  fs::path db_file() const { return dir_ / kDatabaseFileName; }
  const std::vector<Task>& tasks() const { return tasks_; }

 private:
  fs::path dir_;
  std::unique_ptr<BenchApp> app_;
  std::vector<Task> tasks_;
};

// ---- get_tasks ---------------------------------------------------------------------

void BM_Store_GetTasks(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto tasks = get_tasks(data.app());
    if (!tasks) state.SkipWithError(tasks.error().c_str());
    benchmark::DoNotOptimize(tasks);
  }
}

void BM_Floor_GetTasks(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  // Declared after the Dataset and so destroyed before it: the connection closes before the folder
  // is deleted.
  RawConnection raw(data.db_file());
  sqlite3_stmt* stmt = raw.prepare(kSelectAllTasks);
  for (auto _ : state) {
    std::vector<Task> tasks;
    // Rewinds the statement that the previous iteration ran to its end, so the query starts again
    // from the first row.
    sqlite3_reset(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) tasks.push_back(raw_row(stmt));
    benchmark::DoNotOptimize(tasks);
  }
  sqlite3_finalize(stmt);
}

// ---- insert_task -------------------------------------------------------------------

void BM_Store_InsertTask(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  // A second connection that takes each new row out again, so every insert meets a table of the
  // same size: with Arg(100), 100 rows each time.
  RawConnection cleaner(data.db_file());
  for (auto _ : state) {
    auto task = insert_task(data.app(), "A new task", std::nullopt, std::nullopt, std::nullopt);
    if (!task) {
      state.SkipWithError(task.error().c_str());
      // Leaves the loop here because a failed result has no task whose id could be deleted below.
      break;
    }
    state.PauseTiming();
    cleaner.exec(("DELETE FROM tasks WHERE id = '" + task->id + "'").c_str());
    state.ResumeTiming();
  }
}

void BM_Floor_InsertTask(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  RawConnection raw(data.db_file());
  sqlite3_stmt* insert = raw.prepare(kInsertNewTask);
  sqlite3_stmt* select = raw.prepare(kSelectTaskById);
  // Starts differently from the sample ids, which begin with zeros, so it cannot clash with them.
  // It can be reused on each iteration because the row is deleted at the end of the loop body.
  const std::string id = "ffffffff-0000-4000-8000-000000000000";
  for (auto _ : state) {
    sqlite3_reset(insert);
    // SQLITE_STATIC skips the copy. That is allowed here because the id outlives the loop and the
    // other texts are literals.
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, "A new task", -1, SQLITE_STATIC);
    sqlite3_bind_null(insert, 3);
    sqlite3_bind_text(insert, 4, "2025-03-01T08:15:30.123456+00:00", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 5, -1740816930123456);
    sqlite3_bind_text(insert, 6, "none", -1, SQLITE_STATIC);
    sqlite3_bind_null(insert, 7);
    sqlite3_bind_text(insert, 8, "next", -1, SQLITE_STATIC);
    check(sqlite3_step(insert), raw.db, "insert");
    // The store's insert_task returns the new task, so the floor reads its row back too.
    sqlite3_reset(select);
    sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(select) == SQLITE_ROW) benchmark::DoNotOptimize(raw_row(select));
    // The select has stopped on a row; resetting it ends that read before the delete runs on the
    // same connection.
    sqlite3_reset(select);
    state.PauseTiming();
    raw.exec(("DELETE FROM tasks WHERE id = '" + id + "'").c_str());
    state.ResumeTiming();
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
}

// ---- toggle_task_completion --------------------------------------------------------

void BM_Store_ToggleCompletion(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  // The middle task: Arg(1000) takes index 500, which starts out completed because 500 is
  // divisible by 4, while Arg(100) takes index 50, which starts out open. Each iteration flips it,
  // so both directions are timed in turn and no cleanup is needed.
  const std::string id = data.tasks()[data.tasks().size() / 2].id;
  for (auto _ : state) {
    auto task = toggle_task_completion(data.app(), id);
    if (!task) state.SkipWithError(task.error().c_str());
    benchmark::DoNotOptimize(task);
  }
}

void BM_Floor_ToggleCompletion(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  RawConnection raw(data.db_file());
  sqlite3_stmt* select = raw.prepare(kSelectTaskById);
  sqlite3_stmt* update =
      raw.prepare("UPDATE tasks SET is_completed = ?1, completed_at = ?2 WHERE id = ?3");
  const std::string id = data.tasks()[data.tasks().size() / 2].id;
  for (auto _ : state) {
    sqlite3_reset(select);
    sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_STATIC);
    check(sqlite3_step(select), raw.db, "select");
    // raw_row copies the columns, so it has to come before the reset, which ends the life of
    // SQLite's buffers.
    const Task current = raw_row(select);
    sqlite3_reset(select);
    sqlite3_reset(update);
    sqlite3_bind_int(update, 1, current.is_completed ? 0 : 1);
    // Reopening a task clears its timestamp and completing it sets one. For index 500 the first
    // pass binds 0 and NULL, the next binds 1 and the fixed time.
    if (current.is_completed) {
      sqlite3_bind_null(update, 2);
    } else {
      sqlite3_bind_text(update, 2, "2025-03-01T08:15:30.123456+00:00", -1, SQLITE_STATIC);
    }
    sqlite3_bind_text(update, 3, id.c_str(), -1, SQLITE_STATIC);
    check(sqlite3_step(update), raw.db, "update");
    // Binding is allowed again because the select was reset before the update; this second read
    // fetches the changed row.
    sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_STATIC);
    check(sqlite3_step(select), raw.db, "select");
    benchmark::DoNotOptimize(raw_row(select));
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  sqlite3_finalize(update);
}

// ---- import of "tasks.json" --------------------------------------------------------

void BM_Store_ImportTasks(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the first import reads the file.
  std::ofstream(data.dir() / kTasksFileName, std::ios::binary)
      << serialize_tasks_pretty(data.tasks()).value();
  for (auto _ : state) {
    auto tasks = import_tasks(data.app());
    if (!tasks) state.SkipWithError(tasks.error().c_str());
    benchmark::DoNotOptimize(tasks);
  }
}

// The floor writes the same rows in one transaction and reads the list back; the tasks
// are already in memory (reading the file is listed on its own below).
void BM_Floor_ImportTasks(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  RawConnection raw(data.db_file());
  sqlite3_stmt* select = raw.prepare(kSelectAllTasks);
  for (auto _ : state) {
    // Each pass deletes and rewrites the full list, and raw_load prepares its insert anew, so that
    // cost is part of this floor.
    raw_load(raw.db, data.tasks());
    std::vector<Task> tasks;
    sqlite3_reset(select);
    while (sqlite3_step(select) == SQLITE_ROW) tasks.push_back(raw_row(select));
    benchmark::DoNotOptimize(tasks);
  }
  sqlite3_finalize(select);
}

// Reading the 10,000-task file alone, for reference.
void BM_Parse_TasksJson(benchmark::State& state) {
  // The text is built once before the loop and held in memory, so the timing covers parsing
  // without any disk access.
  const std::string text =
      serialize_tasks_pretty(sample_tasks(static_cast<int>(state.range(0)))).value();
  for (auto _ : state) {
    auto tasks = tasks_from_json(text);
    benchmark::DoNotOptimize(tasks);
  }
}

// ---- the per-operation frame -------------------------------------------------------

void BM_Store_OpenAndSchema(benchmark::State& state) {
  Dataset data(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The result goes out of scope inside the loop body, so releasing it is timed along with
    // opening it.
    auto connection = open_with_schema(data.app());
    if (!connection) state.SkipWithError("open failed");
  }
}

// A benchmark's function name and argument form its run name, such as BM_Store_GetTasks/1000. The
// summary table in main looks runs up by these names, so renaming a function means changing the
// rows there as well.
BENCHMARK(BM_Store_OpenAndSchema)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_GetTasks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_GetTasks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_InsertTask)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_InsertTask)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_ToggleCompletion)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_ToggleCompletion)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
// Reported in milliseconds, which Collector converts, and run at one size, so the import has a
// single line in the summary table.
BENCHMARK(BM_Store_ImportTasks)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ImportTasks)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_TasksJson)->Arg(10000)->Unit(benchmark::kMillisecond);

// Collects each run's time per iteration (microseconds) by name.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Aggregates such as means over repetitions and runs that failed are left out. When a name
      // is reported more than once, the last run replaces the earlier ones.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Adjusted times come in the run's own unit: 2.5 ms is stored as 2500. Any unit other than
      // milliseconds is taken as microseconds, so a benchmark registered in another unit needs a
      // case here.
      const double scale = run.time_unit == benchmark::kMillisecond ? 1000.0 : 1.0;
      times[run.benchmark_name()] = {run.GetAdjustedRealTime() * scale,
                                     run.GetAdjustedCPUTime() * scale};
    }
  }
  struct Times {
    double real_us;
    double cpu_us;
  };
  std::map<std::string, Times> times;
};

// Times each call on its own and returns the middle value. With an even count this is the upper of
// the two middle ones: 300 samples give index 150, the 151st smallest. At least one sample is
// required.
template <typename Fn>
double median_us(int samples, Fn&& fn) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// The goal, by medians (steadier than means on a busy machine): get_tasks of 1,000 tasks
// within 2 x the floor plus one connection with its schema check (itself < 0.5 ms).
void check_goal(const char* allocator) {
  Dataset data(1000);
  // The temporary result is destroyed inside the timed call, so the figure includes releasing the
  // connection.
  const double open =
      median_us(2000, [&] { benchmark::DoNotOptimize(open_with_schema(data.app())); });
  const double store = median_us(300, [&] { benchmark::DoNotOptimize(get_tasks(data.app())); });
  RawConnection raw(data.db_file());
  sqlite3_stmt* stmt = raw.prepare(kSelectAllTasks);
  const double floor = median_us(300, [&] {
    std::vector<Task> tasks;
    sqlite3_reset(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) tasks.push_back(raw_row(stmt));
    benchmark::DoNotOptimize(tasks);
  });
  sqlite3_finalize(stmt);
  std::printf("\n[%s] medians: connection + schema %.1f us (goal < 500 us: %s)\n", allocator, open,
              open < 500 ? "met" : "NOT met");
  // With a floor of 600 us and a connection of 100 us the limit is 2 x 600 + 100 = 1300 us, so a
  // store time of 1200 us meets it. The verdict is just printed and does not affect the exit code.
  std::printf(
      "[%s] get_tasks of 1,000: store %.1f us, floor %.1f us (%.2fx); "
      "limit 2 x floor + connection = %.1f us: %s\n",
      allocator, store, floor, store / floor, 2 * floor + open,
      store <= 2 * floor + open ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The store as the app runs it: with the quorvel process's allocator settings.
  entry::apply_allocator_settings();
  // First in a fresh process, before the benchmarks have grown the heap.
  check_goal("fresh process, the app's allocator settings");
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  // Refers to the map inside the collector, which was filled while the benchmarks ran.
  auto& t = collector.times;
  std::printf("\n%-24s %6s %12s %12s %7s %12s %12s %7s\n", "operation", "tasks", "store real",
              "floor real", "ratio", "store cpu", "floor cpu", "ratio");
  const struct {
    const char* label;
    const char* store;
    const char* floor;
  } rows[] = {{"get_tasks", "BM_Store_GetTasks", "BM_Floor_GetTasks"},
              {"insert_task", "BM_Store_InsertTask", "BM_Floor_InsertTask"},
              {"toggle_task_completion", "BM_Store_ToggleCompletion", "BM_Floor_ToggleCompletion"},
              {"import_tasks", "BM_Store_ImportTasks", "BM_Floor_ImportTasks"}};
  for (const auto& row : rows) {
    for (const char* n : {"100", "1000", "10000"}) {
      const auto s = t.find(std::string(row.store) + "/" + n);
      const auto f = t.find(std::string(row.floor) + "/" + n);
      // A line needs both halves of the pair. Sizes that were not registered, such as import_tasks
      // at 100, and runs excluded by a command-line filter are passed over.
      if (s == t.end() || f == t.end()) continue;
      // Ratios are store over floor, so 150 us against 100 us prints 1.50x.
      std::printf("%-24s %6s %10.1fus %10.1fus %6.2fx %10.1fus %10.1fus %6.2fx\n", row.label, n,
                  s->second.real_us, f->second.real_us, s->second.real_us / f->second.real_us,
                  s->second.cpu_us, f->second.cpu_us, s->second.cpu_us / f->second.cpu_us);
    }
  }
  if (const auto parse = t.find("BM_Parse_TasksJson/10000"); parse != t.end()) {
    std::printf("%-24s %6s %10.1fus\n", "parse tasks.json only", "10000", parse->second.real_us);
  }

  // Repeats the measurement in a process whose heap the benchmarks have already used, to set
  // beside the figures from the start.
  check_goal("after the benchmarks, the app's allocator settings");
  return 0;
}
