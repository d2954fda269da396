/*
 * Registers key shortcuts with the app's backend and sends a message over the page's channel on
 * each press. C++ callers and page commands share register_shortcut and unregister_shortcut, which
 * parse the text, ask the backend and only then change registered_, so a failed call leaves the
 * map as it was. The map is keyed by the parsed accelerator's own text, so two spellings that
 * parse alike are one shortcut.
 */
#include "shell/plugins/global-shortcut/global_shortcut_plugin.h"

#include <map>
#include <optional>

#include "shell/app.h"
#include "shell/channel.h"
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins::global_shortcut {

namespace {

class GlobalShortcutPlugin : public GlobalShortcuts {
 public:
  std::string_view name() const override { return kName; }

  Result<void> register_shortcut(App& app, std::string_view text,
                                 std::function<void()> on_press) override {
    ASSIGN_OR_RETURN(auto acc, parse_accelerator(text));
    std::string key = acc.to_string();
    // Checked before the backend is asked, so a duplicate leaves the existing registration and its
    // callback alone.
    if (registered_.contains(key)) return make_error(std::string(text) + " is already registered");
    auto done = app.backend().register_shortcut(acc, std::move(on_press));
    if (!done) return done;
    registered_.emplace(key, acc);
    return {};
  }

  Result<void> unregister_shortcut(App& app, std::string_view text) override {
    ASSIGN_OR_RETURN(auto acc, parse_accelerator(text));
    auto it = registered_.find(acc.to_string());
    if (it == registered_.end()) return {};  // nothing to do
    auto done = app.backend().unregister_shortcut(acc);
    if (!done) return done;
    // Erased only after the backend let go, so a failed attempt keeps the entry and can be
    // repeated.
    registered_.erase(it);
    return {};
  }

  bool is_registered(std::string_view text) const override {
    // Text that does not parse counts as not registered and gives no error.
    auto acc = parse_accelerator(text);
    return acc && registered_.contains(acc->to_string());
  }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const std::string_view c = call.command;
    if (c == "is_registered") {
      auto text = string_arg(call, "shortcut");
      if (!text) return responder.reject(text.error()), true;
      responder.resolve(is_registered(*text));
      return true;
    }
    if (c == "unregister_all") {
      // The keys are copied first because unregister_shortcut erases from registered_, which would
      // invalidate the iterator of a loop over the map itself.
      std::vector<std::string> all;
      for (const auto& [key, acc] : registered_) all.push_back(key);
      return responder.settle(unregister_each(app, all)), true;
    }
    if (c != "register" && c != "register_all" && c != "unregister") return false;

    auto shortcuts = shortcut_list(call);
    if (!shortcuts) return responder.reject(shortcuts.error()), true;
    // Answered before the channel is built, so unregister needs no "handler" argument.
    if (c == "unregister") return responder.settle(unregister_each(app, *shortcuts)), true;

    auto channel = Channel::from_json(app, call.window(), arg(call, "handler"));
    if (!channel) return responder.reject(channel.error()), true;
    for (const auto& text : *shortcuts) {
      // The id is used up even when the registration then fails, so no two attempts share one.
      std::uint64_t id = next_id_++;
      Channel ch = *channel;
      // The backend keeps this callback beyond the present call, so the channel, text and id are
      // captured by value; a reference to `text` would dangle.
      auto done = register_shortcut(app, text, [ch, text, id] {
        ch.send(Json{{"shortcut", text}, {"id", id}, {"state", "Pressed"}});
      });
      if (!done) return responder.reject(done.error()), true;
    }
    responder.resolve(nullptr);
    return true;
  }

 private:
  // A lone string counts as a list of one. One item of another kind refuses the whole list before
  // any shortcut is touched, and an empty list is valid.
  static Result<std::vector<std::string>> shortcut_list(const PluginCall& call) {
    const Json& value = arg(call, "shortcuts");
    if (value.is_string()) return std::vector<std::string>{value.get<std::string>()};
    if (value.is_array()) {
      std::vector<std::string> out;
      for (const auto& item : value) {
        if (!item.is_string())
          return make_error(invalid_args("shortcuts", call.command, "expected strings"));
        out.push_back(item.get<std::string>());
      }
      return out;
    }
    return make_error(invalid_args("shortcuts", call.command, "expected a list of strings"));
  }

  // Shortcuts that are not registered count as done, so only a parse or backend error stops the
  // loop.
  Result<void> unregister_each(App& app, const std::vector<std::string>& shortcuts) {
    for (const auto& text : shortcuts)
      if (auto done = unregister_shortcut(app, text); !done) return done;
    return {};
  }

  std::map<std::string, Accelerator> registered_;
  std::uint64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<GlobalShortcuts> create() {
  return std::make_unique<GlobalShortcutPlugin>();
}

}  // namespace quorvel::shell::plugins::global_shortcut
