/*
 * Maps the page's window commands onto Backend calls. handle resolves the target window, then
 * tries the flag, state and operation tables in turn, and after them the commands that need their
 * own argument checks or more than one backend call. The plug-in keeps no state between calls;
 * what it needs to know about a window is read from the backend each time. Each recognized command
 * is answered before handle returns.
 */
#include "shell/plugins/window/window_plugin.h"

#include <functional>
#include <map>

#include "shell/app.h"
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins::window {

namespace {

Json size_json(PhysicalSize s) {
  return Json{{"width", s.width}, {"height", s.height}};
}
Json position_json(PhysicalPosition p) {
  return Json{{"x", p.x}, {"y", p.y}};
}

using StateQuery = std::function<Json(const WindowState&)>;

// The table is built once, on first use. Its string_view keys are safe to keep because they refer
// to string literals, which live as long as the program; a key made from a temporary string would
// dangle.
const std::map<std::string_view, StateQuery>& state_queries() {
  static const std::map<std::string_view, StateQuery> queries{
      {"inner_size", [](const WindowState& s) { return size_json(s.inner_size); }},
      {"outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
      {"inner_position", [](const WindowState& s) { return position_json(s.inner_position); }},
      {"outer_position", [](const WindowState& s) { return position_json(s.outer_position); }},
      {"scale_factor", [](const WindowState& s) { return Json(s.scale_factor); }},
      {"title", [](const WindowState& s) { return Json(s.title); }},
      {"theme", [](const WindowState&) { return Json("light"); }},
  };
  return queries;
}

// The is_* queries read one flag each, not the whole state.
const std::map<std::string_view, WindowFlag>& flag_queries() {
  static const std::map<std::string_view, WindowFlag> queries{
      {"is_maximized", WindowFlag::maximized},
      {"is_minimized", WindowFlag::minimized},
      {"is_visible", WindowFlag::visible},
      {"is_focused", WindowFlag::focused},
      {"is_always_on_top", WindowFlag::always_on_top},
      {"is_fullscreen", WindowFlag::fullscreen},
      {"is_resizable", WindowFlag::resizable},
      {"is_decorated", WindowFlag::decorated},
      {"is_maximizable", WindowFlag::maximizable},
      {"is_minimizable", WindowFlag::minimizable},
      {"is_closable", WindowFlag::closable},
      {"is_enabled", WindowFlag::enabled},
  };
  return queries;
}

// Commands listed here take no argument beyond the window label, so a new one of that kind needs
// only an entry in this table.
const std::map<std::string_view, WindowOp>& operations() {
  static const std::map<std::string_view, WindowOp> ops{
      {"show", WindowOp::show},
      {"hide", WindowOp::hide},
      {"close", WindowOp::close},
      {"minimize", WindowOp::minimize},
      {"unminimize", WindowOp::unminimize},
      {"maximize", WindowOp::maximize},
      {"unmaximize", WindowOp::unmaximize},
      {"set_focus", WindowOp::set_focus},
      {"center", WindowOp::center},
      {"start_dragging", WindowOp::start_dragging},
  };
  return ops;
}

// A size or position in logical pixels, from {value: {type: "Logical" | "Physical", a, b}}
// (the page's form) or from flat {a, b} (logical).
Result<std::pair<double, double>> size_or_position(const PluginCall& call, const char* a,
                                                   const char* b, double scale_factor) {
  const Json& value = arg(call, "value");
  // Without a value object the numbers are looked up in the call's own arguments and taken as
  // logical, because the divisor then stays 1.
  const Json& source = value.is_object() ? value : call.args();
  double divisor = 1.0;
  if (value.is_object()) {
    auto type = value.find("type");
    if (type == value.end() || !type->is_string() || (*type != "Logical" && *type != "Physical"))
      return make_error(invalid_args("value", call.command, "expected type Logical or Physical"));
    // Physical lengths become logical by division: a width of 1600 at scale factor 2 gives 800. A
    // scale factor of 0 or less is not used, which avoids a division by zero.
    if (*type == "Physical" && scale_factor > 0) divisor = scale_factor;
  }
  // The test that source is an object comes first, since the lookups after it need one. The error
  // names "value" for the nested form and the first field for the flat form.
  if (!source.is_object() || !source.contains(a) || !source[a].is_number() || !source.contains(b) ||
      !source[b].is_number())
    return make_error(invalid_args(value.is_object() ? "value" : a, call.command,
                                   std::string("expected numbers ") + a + " and " + b));
  return std::pair{source[a].get<double>() / divisor, source[b].get<double>() / divisor};
}

class WindowPlugin : public Plugin {
 public:
  std::string_view name() const override { return "window"; }

  // Returns true once the call has been answered, rejections included, and false only for a
  // command it does not know. The form "return responder.reject(...), true" does both in one
  // statement through the comma operator.
  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const std::string_view c = call.command;
    Backend& backend = app.backend();

    // Handled before the label is resolved, because it concerns no single window and must not fail
    // over a bad label.
    if (c == "get_all_windows") {
      responder.resolve(app.window_labels());
      return true;
    }
    auto label = target_window(call);
    if (!label) return responder.reject(label.error()), true;

    if (auto q = flag_queries().find(c); q != flag_queries().end()) {
      auto flag = backend.window_flag(*label, q->second);
      if (!flag) return responder.reject(flag.error()), true;
      responder.resolve(*flag);
      return true;
    }
    // The whole state is fetched once and the table's function picks the requested part from it.
    if (auto q = state_queries().find(c); q != state_queries().end()) {
      auto state = backend.window_state(*label);
      if (!state) return responder.reject(state.error()), true;
      responder.resolve(q->second(*state));
      return true;
    }
    if (auto op = operations().find(c); op != operations().end()) {
      responder.settle(backend.window_op(*label, op->second));
      return true;
    }
    if (c == "toggle_maximize" || c == "internal_toggle_maximize") {
      // The double-click on the title bar does nothing on a window that may not maximize.
      if (c == "internal_toggle_maximize") {
        auto resizable = backend.window_flag(*label, WindowFlag::resizable);
        if (!resizable) return responder.reject(resizable.error()), true;
        // A window that is not resizable is no error here: the call succeeds with null and the
        // window stays as it is. Plain toggle_maximize skips this test.
        if (!*resizable) {
          responder.resolve(nullptr);
          return true;
        }
      }
      // The direction depends on the current flag: a maximized window is unmaximized, any other is
      // maximized. If the flag cannot be read, no operation is attempted.
      auto maximized = backend.window_flag(*label, WindowFlag::maximized);
      if (!maximized) return responder.reject(maximized.error()), true;
      responder.settle(
          backend.window_op(*label, *maximized ? WindowOp::unmaximize : WindowOp::maximize));
      return true;
    }
    if (c == "set_always_on_top") {
      const Json& value = arg(call, "value");
      if (!value.is_boolean())
        return responder.reject(invalid_args("value", c, "expected a boolean")), true;
      responder.settle(backend.set_always_on_top(*label, value.get<bool>()));
      return true;
    }
    if (c == "set_size" || c == "set_position") {
      bool size = c == "set_size";
      // Read for the scale factor that a Physical value needs; a failure here rejects the call
      // even when the value is Logical.
      auto state = backend.window_state(*label);
      if (!state) return responder.reject(state.error()), true;
      // One path serves both commands: the flag size selects the field names here and the backend
      // call below. Only the presence and type of the numbers are checked at this point, not their
      // range.
      auto pair =
          size_or_position(call, size ? "width" : "x", size ? "height" : "y", state->scale_factor);
      if (!pair) return responder.reject(pair.error()), true;
      auto [a, b] = *pair;
      responder.settle(size ? backend.set_size(*label, LogicalSize{a, b})
                            : backend.set_position(*label, LogicalPosition{a, b}));
      return true;
    }
    // These names are recognized but rejected with a clear message, whereas returning false would
    // report them as unknown to this plug-in.
    if (c == "create" || c == "available_monitors" || c == "current_monitor" ||
        c == "primary_monitor" || c == "monitor_from_point" || c == "cursor_position") {
      responder.reject("window command " + std::string(c) + " is not supported");
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> create() {
  return std::make_unique<WindowPlugin>();
}

}  // namespace quorvel::shell::plugins::window
