// A shell plug-in: a named set of commands the page calls as "plugin:{name}|{command}".
// Adding one: a folder under src/shell/plugins/ with a factory returning
// std::unique_ptr<Plugin>, plus one line in src/shell/plugins/CMakeLists.txt; core plug-ins
// also get one line in plugins/default_builder.cpp, the others are added by the program's
// builder (Builder::plugin) or at run time (App::add_plugin).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/invocation.h"
#include "shell/permissions.h"

namespace quorvel::shell {

class App;

// A call that passed the permission check, as the plug-in sees it.
struct PluginCall {
  const Invocation& invocation;
  std::string_view command;  // the part after "|", e.g. "start_dragging"
  const AclDecision& acl;    // matching grants and the plug-in's global scope (may be null)
  const Json& args() const { return invocation.args; }
  const std::string& window() const { return invocation.caller.window; }
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The name in command keys and in the context's plug-in configuration: "window", "store",
  // "deep-link", ...
  virtual std::string_view name() const = 0;

  // Called once when the app is built (or when added at run time), in the builder's order; a
  // failure makes the build fail with that text.
  virtual Result<void> initialize(App& app) {
    (void)app;
    return {};
  }

  // Answers a call through `responder` (now or later, from any thread) and returns true, or
  // returns false without touching it when no command bears that name; the bridge then
  // rejects with "Command {key} not found".
  virtual bool handle(App& app, const PluginCall& call, Responder& responder) = 0;

  // Script the page runs at document start (for example the opener's link handler); empty
  // for none.
  virtual std::string page_script() const { return {}; }
};

}  // namespace quorvel::shell
