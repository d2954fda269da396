/*
 * Turns the page's event commands into calls on App and keeps no state of its own: App holds the
 * listeners and hands out their ids. Arguments are checked first and the first bad one rejects the
 * call before App is asked to change or send anything. Each path that returns true has answered
 * the responder.
 */
#include "shell/plugins/event/event_plugin.h"

#include "shell/app.h"
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins::event {

namespace {

class EventPlugin : public Plugin {
 public:
  std::string_view name() const override { return "event"; }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const std::string_view c = call.command;
    if (c == "listen") {
      auto event = string_arg(call, "event");
      // The comma operator runs the reject, drops its result and returns true, meaning the command
      // was handled.
      if (!event) return responder.reject(event.error()), true;
      auto handler = unsigned_arg(call, "handler");
      if (!handler) return responder.reject(handler.error()), true;
      // Listeners belong to the page that asked; a target (a label, or the page's
      // {kind, label} form) is accepted and not needed.
      const Json& target = arg(call, "target");
      if (!target.is_null() && !target.is_string() && !target.is_object()) {
        return responder.reject(invalid_args("target", c, "expected a label or a target")), true;
      }
      if (!valid_event_name(*event)) return responder.reject("invalid event name"), true;
      // The page passes this id back as "eventId" to unlisten, which reads no other argument.
      responder.resolve(app.listen(*event, call.window(), *handler));
      return true;
    }
    if (c == "unlisten") {
      auto id = unsigned_arg(call, "eventId");
      if (!id) return responder.reject(id.error()), true;
      app.unlisten(*id);
      responder.resolve(nullptr);
      return true;
    }
    if (c == "emit" || c == "emit_to") {
      auto event = string_arg(call, "event");
      if (!event) return responder.reject(event.error()), true;
      // A missing payload is sent as JSON null and is not an error.
      const Json& payload = arg(call, "payload");
      Result<void> sent;
      if (c == "emit") {
        sent = app.emit(*event, payload);
      } else {
        // Must be a string here, while listen also lets an object through.
        auto target = string_arg(call, "target");
        if (!target) return responder.reject(target.error()), true;
        sent = app.emit_to(*target, *event, payload);
      }
      if (!sent) return responder.reject(sent.error()), true;
      responder.resolve(nullptr);
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> create() {
  return std::make_unique<EventPlugin>();
}

}  // namespace quorvel::shell::plugins::event
