#include "shell/plugins/default_builder.h"

#include "shell/plugins/app/app_plugin.h"
#include "shell/plugins/event/event_plugin.h"
#include "shell/plugins/path/path_plugin.h"
#include "shell/plugins/resources/resources_plugin.h"
#include "shell/plugins/window/window_plugin.h"

namespace quorvel::shell {

// The shell's own plug-ins, one line each, ahead of the program's.
Builder default_builder() {
  Builder builder;
  builder.plugin(plugins::event::create());
  builder.plugin(plugins::window::create());
  builder.plugin(plugins::app::create());
  builder.plugin(plugins::path::create());
  builder.plugin(plugins::resources::create());
  return builder;
}

}  // namespace quorvel::shell
