// The app exactly as bench/shell/start_bench.mjs measures it: the quorvel executable's entry
// on the GTK backend with the real context, builder and page, plus the start-up probe, which
// reports through the native command log_debug_command (a line in events.log).
#include <gtk/gtk.h>

#include <cstdio>

#include "config/generate_context.h"
#include "main/entry.h"
#include "shell/gtk/gtk_backend.h"
#include "start_probe.h"

int main(int argc, char** argv) {
  namespace gtk = quorvel::shell::gtk;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "app_start: failed to open display\n");
    return 1;
  }
  const std::string probe = quorvel::bench::start_probe_script(
      "() => window.__QUORVEL_INTERNALS__.invoke('get_tasks')",
      "(times) => window.__QUORVEL_INTERNALS__.invoke('log_debug_command', "
      "{ message: 'start-probe ' + JSON.stringify(times) })");
  quorvel::entry::EntryPlatform platform;
  platform.make_context = [] { return quorvel::config::generate_context(); };
  platform.make_backend = [probe]() -> std::unique_ptr<quorvel::shell::Backend> {
    gtk::GtkBackendOptions options;
    options.page_scripts.push_back(probe);
    auto backend = gtk::GtkBackend::create(std::move(options));
    if (!backend) return nullptr;
    return std::move(*backend);
  };
  return quorvel::entry::run_entry(argc, argv, platform);
}
