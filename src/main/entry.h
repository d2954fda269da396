// The program's entry: environment files, the application context built on a thread with
// an 8 MiB stack, the data directory and its lock, the builder, and the event loop. The
// executable's main() calls run_entry with its platform (the GTK backend; tests use the
// headless one).
//
// One process per data directory: a start whose directory another instance holds opens
// nothing there. It offers itself to that instance (its links, or a bare start that brings the
// window forward) and ends with 0 once taken, or takes the directory once the other is gone.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/backend.h"
#include "shell/builder.h"
#include "shell/context.h"
#include "shell/plugins/deep-link/single_instance.h"

namespace quorvel::entry {

struct EntryPlatform {
  std::function<shell::AppContext()> make_context;  // runs on the context thread
  std::function<std::unique_ptr<shell::Backend>()> make_backend;
  // Optional: last changes to the app's builder before it builds (benchmarks only).
  std::function<void(shell::Builder&)> extend_builder;
  // Optional: offers this start to the instance that receives the starts of others (its links;
  // with `without_links` also a start that carries none) and waits for that instance's answer.
  // Without it a start finds the data directory in use and stops.
  std::function<shell::plugins::deep_link::HandOverResult(
      const shell::AppContext&, const std::vector<std::string>& arguments, bool without_links)>
      offer_start;
  // How long a start waits while another instance holds the data directory and nobody takes
  // starts on the session bus (that instance may still be starting).
  std::chrono::milliseconds unclaimed_wait{30000};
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
