// The app as the shell benchmark measures it: the quorvel entry on the GTK backend with the
// real context, builder and page, plus the benchmark's page scripts and three commands of
// its own ("bench_report", "bench_noop", "bench_ipc_done") put in front of the app's
// handler. With QUORVEL_BENCH_IPC set the page also runs the call loop.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "call_clock.h"
#include "config/generate_context.h"
#include "main/entry.h"
#include "page_scripts.h"
#include "shell/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  namespace gtk = quorvel::shell::gtk;
  namespace bench = quorvel::bench;
  using quorvel::shell::App;
  using quorvel::shell::Invocation;
  using quorvel::shell::InvokeHandler;
  using quorvel::shell::Responder;
  if (!gtk::open_display()) {
    std::fprintf(stderr, "app_host: failed to open display\n");
    return 1;
  }
  std::vector<std::string> scripts{bench::start_probe_script()};
  if (std::getenv("QUORVEL_BENCH_IPC")) {
    scripts.push_back(bench::ipc_loop_script(bench::kIpcWarmup + bench::kIpcCalls,
                                             R"(["bench_noop", "get_always_on_top_state"])"));
  }
  auto clock = std::make_shared<bench::CallClock>();

  quorvel::entry::EntryPlatform platform;
  platform.make_context = [] { return quorvel::config::generate_context(); };
  platform.make_backend = [scripts]() -> std::unique_ptr<quorvel::shell::Backend> {
    gtk::GtkBackendOptions options;
    options.page_scripts = scripts;
    auto backend = gtk::GtkBackend::create(std::move(options));
    if (!backend) return nullptr;
    return std::move(*backend);
  };
  platform.extend_builder = [clock](quorvel::shell::Builder& builder) {
    builder.wrap_invoke_handler([clock](InvokeHandler app_handler) -> InvokeHandler {
      return [clock, app_handler](App& app, const Invocation& call, Responder& responder) {
        const std::string& name = call.command;
        if (name == "bench_noop" || name == "get_always_on_top_state") clock->arrived(name);
        if (name == "bench_noop") {
          responder.resolve(nullptr);
          return true;
        }
        if (name == "bench_report") {
          bench::CallClock::print({{"kind", "start"}, {"times", call.args}});
          responder.resolve(nullptr);
          return true;
        }
        if (name == "bench_ipc_done") {
          clock->print_round_trips();
          responder.resolve(nullptr);
          return true;
        }
        return app_handler(app, call, responder);
      };
    });
  };
  return quorvel::entry::run_entry(argc, argv, platform);
}
