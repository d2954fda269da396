/*
 * Answers the page's notification commands, of which "notify" and "show" alone do real work. They
 * copy the title, body and icon out of the call's JSON into a Notification, pass it to the app's
 * backend and settle the responder with the outcome. The other known commands get fixed answers
 * without touching the backend.
 */
#include "shell/plugins/notification/notification_plugin.h"

#include "shell/app.h"
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins::notification {

namespace {

class NotificationPlugin : public Plugin {
 public:
  std::string_view name() const override { return "notification"; }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const std::string_view c = call.command;
    if (c == "notify" || c == "show") {
      // The guest module sends the options under "options"; a flat object works too.
      const Json& options = arg(call, "options").is_object() ? arg(call, "options") : call.args();
      Notification n;
      // The title is the one required field: a missing or non-text title rejects the call before
      // the backend is asked.
      if (!options.is_object() || !options.contains("title") || !options["title"].is_string())
        return responder.reject(invalid_args("title", c, "expected a string")), true;
      n.title = options["title"].get<std::string>();
      // A body or icon that is absent or not text is skipped without an error, leaving that field
      // at its default.
      if (options.contains("body") && options["body"].is_string())
        n.body = options["body"].get<std::string>();
      if (options.contains("icon") && options["icon"].is_string())
        n.icon = options["icon"].get<std::string>();
      auto shown = app.backend().show_notification(n);
      if (!shown) return responder.reject(shown.error()), true;
      responder.resolve(nullptr);
      return true;
    }
    if (c == "is_permission_granted") return responder.resolve(true), true;
    if (c == "request_permission" || c == "permission_state")
      return responder.resolve("granted"), true;
    if (c == "check_permissions") return responder.resolve(Json{{"display", "granted"}}), true;
    if (c == "get_active" || c == "get_pending" || c == "list_channels")
      return responder.resolve(Json::array()), true;
    if (c == "batch" || c == "cancel" || c == "create_channel" || c == "delete_channel" ||
        c == "register_action_types" || c == "register_listener" || c == "remove_active")
      return responder.resolve(nullptr), true;
    // False means the responder was left unanswered because the command is unknown here.
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> create() {
  return std::make_unique<NotificationPlugin>();
}

}  // namespace quorvel::shell::plugins::notification
