// The due-task check beside a bare get_tasks over the same data, through the command
// handler on the headless backend, with the app's allocator settings. The check should cost
// little more than the store read: after the usual output, a table of both side by side
// (interleaved medians) with the ratio and its verdict.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "database/rfc3339.h"
#include "database/task_queries.h"
#include "lib/app_builder.h"
#include "lib/app_data_source.h"
#include "main/allocator.h"
#include "shell/app.h"
#include "shell/headless/headless_backend.h"

namespace {

using quorvel::shell::Json;

struct BenchApp {
  std::filesystem::path root;
  quorvel::shell::headless::HeadlessBackend* backend = nullptr;
  std::unique_ptr<quorvel::shell::App> app;

  explicit BenchApp(int tasks) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    ::setenv("QUORVEL_AUDIO_SINK", "fakesink", 1);
    quorvel::shell::AppContext context;
    context.identifier = "app.quorvel.desktop";
    quorvel::shell::WindowDefinition main;
    main.label = "main";
    context.windows.push_back(main);
    auto owner = std::make_unique<quorvel::shell::headless::HeadlessBackend>();
    backend = owner.get();
    app =
        std::move(quorvel::app::build_app(root / "data").build(context, std::move(owner)).value());
    (void)app->start();

    // One task in fifty is due within the lead window; the rest lie days ahead or are done.
    Json list = Json::array();
    auto now = std::chrono::system_clock::now();
    for (int i = 0; i < tasks; ++i) {
      auto due = i % 50 == 0 ? now + std::chrono::minutes(10) : now + std::chrono::hours(24 + i);
      list.push_back({{"id", "task-" + std::to_string(i)},
                      {"title", "Task " + std::to_string(i)},
                      {"due_date", quorvel::database::format_rfc3339_utc(due)},
                      {"is_completed", i % 7 == 0},
                      {"sort_order", i}});
    }
    call("replace_task_cache_command", {{"tasks", list}});
    call("check_due_tasks_command");  // remind the due ones once; later checks are steady
  }
  ~BenchApp() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  Json call(const std::string& name, Json args = Json::object()) {
    quorvel::shell::Invocation invocation;
    invocation.command = name;
    invocation.args = std::move(args);
    std::optional<quorvel::shell::Reply> reply;
    app->invoke(std::move(invocation), [&](quorvel::shell::Reply r) { reply = std::move(r); });
    backend->pump();
    backend->clear_records();
    return reply ? std::move(reply->value) : Json();
  }
};

void BM_GetTasks(benchmark::State& state) {
  BenchApp bench(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench.call("get_tasks"));
}

// The store read alone, without turning the list into the command's JSON answer.
void BM_StoreGetTasks(benchmark::State& state) {
  BenchApp bench(static_cast<int>(state.range(0)));
  quorvel::lib::AppDataSource source(*bench.app);
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::database::get_tasks(source));
}

void BM_CheckDueTasks(benchmark::State& state) {
  BenchApp bench(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench.call("check_due_tasks_command"));
}

BENCHMARK(BM_GetTasks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreGetTasks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckDueTasks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Check time over store-read time, both as medians of calls taken turn about.
constexpr double kGoalRatio = 1.5;

template <typename Fn>
double time_us(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void print_ratios() {
  std::printf("\n%-8s %14s %14s %8s\n", "tasks", "check", "store read", "ratio");
  for (int tasks : {100, 1000, 10000}) {
    BenchApp bench(tasks);
    quorvel::lib::AppDataSource source(*bench.app);
    const int rounds = tasks >= 10000 ? 30 : 200;
    std::vector<double> check, read;
    for (int i = 0; i < rounds; ++i) {
      check.push_back(
          time_us([&] { benchmark::DoNotOptimize(bench.call("check_due_tasks_command")); }));
      read.push_back(
          time_us([&] { benchmark::DoNotOptimize(quorvel::database::get_tasks(source)); }));
    }
    const double ratio = median(check) / median(read);
    std::printf("%-8d %12.1fus %12.1fus %7.2fx  goal <= %.1fx  %s\n", tasks, median(check),
                median(read), ratio, kGoalRatio, ratio <= kGoalRatio ? "MET" : "NOT MET");
  }
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::entry::apply_allocator_settings();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}
