/*
 * Assembles the application in two stages. build_app puts the shared states into the builder, adds
 * the plug-ins and names setup_app as the setup hook; setup_app later looks some of those states
 * up by type, which is why they are managed first. Optional features report their failures to
 * stderr and let startup go on, while a failure to open the database or prepare its schema is
 * returned.
 */
#include "lib/app_builder.h"

#include <cstdlib>
#include <iostream>

#ifdef QUORVEL_HAVE_PLUGIN_UPDATER
#include "shell/plugins/updater/updater_plugin.h"
#endif

#include "database/app_paths.h"
#include "database/connection.h"
#include "lib/app_data_source.h"
#include "lib/commands/invoke_handler.h"
#include "lib/data_files.h"
#include "lib/desktop_entry.h"
#include "lib/quick_capture/shortcut.h"
#include "lib/quick_capture/state.h"
#include "lib/reminder/chime.h"
#include "lib/reminder/config.h"
#include "lib/supabase.h"
#include "shell/env_switches.h"
#include "shell/plugins/autostart/autostart_plugin.h"
#include "shell/plugins/deep-link/deep_link_plugin.h"
#include "shell/plugins/default_builder.h"
#include "shell/plugins/global-shortcut/global_shortcut_plugin.h"
#include "shell/plugins/notification/notification_plugin.h"
#include "shell/plugins/opener/opener_plugin.h"
#include "shell/plugins/store/store_plugin.h"

namespace quorvel::app {

namespace shell = quorvel::shell;

shell::Builder build_app(const std::filesystem::path& data_dir) {
  lib::SupabaseState supabase;
  // Without a usable client the state is still managed, only with its client member left unset, so
  // the application starts anyway.
  if (auto client = lib::supabase_state_from_env())
    supabase.client = std::move(*client);
  else
    std::cerr << "[supabase] " << client.error() << std::endl;

  auto quick_capture = lib::make_quick_capture_state(data_dir);
  // The environment's switches, read once now that the entry has loaded the environment files.
  const shell::EnvSwitches switches = shell::read_env_switches();

  shell::Builder builder = shell::default_builder();
  builder.manage<database::AppPaths>(database::AppPaths{data_dir});
  builder.manage<lib::ReminderConfig>(lib::default_reminder_config());
  builder.manage<lib::SupabaseState>(std::move(supabase));
  builder.manage<lib::QuickCaptureState>(std::move(quick_capture));
  builder.manage<shell::EnvSwitches>(switches);
  builder.manage<lib::Chimes>(switches);

  builder.plugin(shell::plugins::deep_link::create());
  builder.plugin(shell::plugins::opener::create());
  builder.plugin(shell::plugins::notification::create());
  builder.plugin(shell::plugins::autostart::create());
  builder.plugin(shell::plugins::store::create(lib::is_program_data_file));
  // Last, with no shortcuts of its own: quick capture registers its one later.
  builder.plugin(shell::plugins::global_shortcut::create());

  builder.invoke_handler(lib::invoke_handler);
  builder.setup(setup_app);
  return builder;
}

bool updater_disabled(const shell::EnvSwitches& switches) {
  if (!switches.disable_updater) return false;
  // Works on a copy so that lowercasing doesn't touch the shared switches.
  std::string text = *switches.disable_updater;
  if (text == "1") return true;
  // Only text of four characters can match "true", so "TRUE" disables the updater, while "true "
  // with a trailing space and "yes" do not. The lowercasing is plain ASCII and doesn't depend on
  // the locale.
  if (text.size() != 4) return false;
  for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text == "true";
}

Result<void> setup_app(shell::App& app) {
#ifdef QUORVEL_HAVE_PLUGIN_UPDATER
  const auto* switches = app.try_state<shell::EnvSwitches>();
  // Falls back to reading the environment when no switches are managed.
  if (!updater_disabled(switches ? *switches : shell::read_env_switches())) {
    if (auto added = app.add_plugin(shell::plugins::updater::create()); !added)
      std::cerr << "[updater] failed to initialise updater plugin: " << added.error() << std::endl;
  }
#endif

  {
    // The block closes the connection once the schema is in place. This step returns early on
    // failure, so the shortcut and window steps below run only with a usable database.
    lib::AppDataSource source(app);
    ASSIGN_OR_RETURN(auto connection, database::open_connection(source));
    if (auto schema = database::ensure_schema(connection); !schema) return schema;
  }

  if (const auto* quick_capture = app.try_state<lib::QuickCaptureState>()) {
    // Registration can fail without stopping startup; the error is only logged.
    if (auto registered = lib::apply_quick_capture_registration(app, *quick_capture); !registered)
      std::cerr << "[quick-capture] failed to register shortcut: " << registered.error()
                << std::endl;
  }

  // If there is no window named "main", the step is skipped silently.
  if (auto window = app.get_window("main")) {
    if (auto on_top = window->set_always_on_top(true); !on_top)
      std::cerr << "[window] failed to enable always-on-top by default: " << on_top.error()
                << std::endl;
  }

  const auto& context = app.context();
  if (auto prepared = lib::ensure_start_menu_shortcut(context.identifier, context.product_name);
      !prepared)
    std::cerr << "[notification] failed to prepare Windows notifications: " << prepared.error()
              << std::endl;
  return {};
}

}  // namespace quorvel::app
