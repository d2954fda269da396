// The program's entry: environment files, the application context built on a thread with
// an 8 MiB stack, the data directory, the builder, and the event loop. The executable's
// main() calls run_entry with its platform (the GTK backend; tests use the headless one).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/backend.h"
#include "shell/builder.h"
#include "shell/context.h"

namespace quorvel::entry {

struct EntryPlatform {
  std::function<shell::AppContext()> make_context;  // runs on the context thread
  std::function<std::unique_ptr<shell::Backend>()> make_backend;
  // Optional: last changes to the app's builder before it builds (benchmarks only).
  std::function<void(shell::Builder&)> extend_builder;
  // Optional, before the data directory: true when the start's links went to an instance
  // that runs already; the start then ends with 0.
  std::function<bool(const shell::AppContext&, const std::vector<std::string>& arguments)>
      hand_over_links;
  // Optional: runs once the app is built, before its loop.
  std::function<void(shell::App&)> app_built;
};

inline constexpr int kFatalExitCode = 101;
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Answers the process's exit code; a fatal stop writes its message to standard error
// and answers 101.
int run_entry(int argc, char** argv, const EntryPlatform& platform);

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
Result<shell::AppContext> build_context_on_thread(
    const std::function<shell::AppContext()>& make_context);

}  // namespace quorvel::entry
