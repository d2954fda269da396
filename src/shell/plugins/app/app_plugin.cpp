/*
 * Answers the page's questions about the application from the app's context and a version
 * constant, each before handle returns.
 */
#include "shell/plugins/app/app_plugin.h"

#include "shell/app.h"

namespace quorvel::shell::plugins::app {
namespace {

class AppPlugin : public Plugin {
 public:
  std::string_view name() const override { return "app"; }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const AppContext& context = app.context();
    if (call.command == "version") {
      responder.resolve(context.version);
    } else if (call.command == "name") {
      responder.resolve(context.product_name);
    } else if (call.command == "identifier") {
      responder.resolve(context.identifier);
    } else if (call.command == "shell_version") {
      responder.resolve(std::string(kShellVersion));
    } else if (call.command == "bundle_type") {
      const std::string& kind = context.bundle.installer_kind;
      // An empty installer kind reaches the page as null, not as an empty string.
      responder.resolve(kind.empty() ? Json(nullptr) : Json(kind));
    } else if (call.command == "register_listener" || call.command == "remove_listener") {
      // The rejection still counts as handled, so the page gets this text and not the bridge's
      // "not found".
      responder.reject("app listeners are not supported: the app raises no app-level events");
    } else {
      // The responder is left unanswered here, because the bridge needs it for its own rejection.
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> create() {
  return std::make_unique<AppPlugin>();
}

}  // namespace quorvel::shell::plugins::app
