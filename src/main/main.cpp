// The quorvel executable: the entry function on the GTK backend with the embedded page.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/generate_context.h"
#include "main/entry.h"
#include "shell/env_switches.h"
#include "shell/gtk/automation_switch.h"
#include "shell/gtk/gtk_start.h"
#include "shell/plugins/deep-link/deep_link_plugin.h"

int main(int argc, char** argv) {
  namespace gtk = quorvel::shell::gtk;
  // The program name at argv[0] is left out here because the automation switch looks at real
  // arguments only; run_entry below still gets the full argc and argv.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const quorvel::shell::EnvSwitches switches = quorvel::shell::read_env_switches();
  const bool automation = gtk::automation_switch_on(
      arguments, switches.test_automation ? switches.test_automation->c_str() : nullptr);

  // The display comes before run_entry, so a start without one ends with 1 before any context is
  // built.
  if (auto opened = gtk::open_display(); !opened) {
    std::fprintf(stderr, "quorvel: %s\n", opened.error().c_str());
    return 1;
  }

  quorvel::entry::EntryPlatform platform;
  platform.make_context = [] { return quorvel::config::generate_context(); };
  platform.offer_start = quorvel::shell::plugins::deep_link::offer_start;
  platform.app_built = quorvel::shell::plugins::deep_link::receive_handed_over_links;
  // The return type has no room for an error, so a failed backend prints its message and ends the
  // process inside the callback; run_entry never receives a null pointer from it.
  platform.make_backend = [automation]() -> std::unique_ptr<quorvel::shell::Backend> {
    auto backend = gtk::make_gtk_backend(gtk::GtkBackendOptions{automation, {}});
    if (!backend) {
      std::fprintf(stderr, "quorvel: %s\n", backend.error().c_str());
      std::exit(1);
    }
    return std::move(*backend);
  };
  return quorvel::entry::run_entry(argc, argv, platform);
}
