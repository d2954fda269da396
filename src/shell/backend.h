// What a platform layer provides to the shell core. The core is platform-neutral; the GTK
// backend (src/shell/gtk) and the in-memory headless backend (src/shell/headless) implement
// this. All calls come on the main thread except dispatch(), which is thread-safe.
//
// Window operations name the window by label and fail with the platform's error text; an
// unknown label fails with "window {label} not found".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/accelerator.h"
#include "shell/context.h"
#include "shell/json.h"
#include "shell/window_rules.h"

namespace quorvel::shell {

class App;

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};
// Logical pixels to physical ones, rounded; negative lengths count as 0.
inline std::uint32_t to_physical(double logical, double scale) {
  return static_cast<std::uint32_t>(std::lround(std::max(0.0, logical) * scale));
}

// A snapshot of one window; sizes and positions in physical pixels.
struct WindowState {
  std::string label;
  std::string title;
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  double scale_factor = 1.0;
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  bool focused = false;
  bool always_on_top = false;
  bool fullscreen = false;
  bool resizable = true;
  bool decorated = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool enabled = true;
};

// One yes/no fact of a window, for queries that need nothing else of its state.
enum class WindowFlag {
  maximized,
  minimized,
  visible,
  focused,
  always_on_top,
  fullscreen,
  resizable,
  decorated,
  maximizable,
  minimizable,
  closable,
  enabled,
};

inline bool flag_of(const WindowState& state, WindowFlag flag) {
  switch (flag) {
    case WindowFlag::maximized:
      return state.maximized;
    case WindowFlag::minimized:
      return state.minimized;
    case WindowFlag::visible:
      return state.visible;
    case WindowFlag::focused:
      return state.focused;
    case WindowFlag::always_on_top:
      return state.always_on_top;
    case WindowFlag::fullscreen:
      return state.fullscreen;
    case WindowFlag::resizable:
      return state.resizable;
    case WindowFlag::decorated:
      return state.decorated;
    case WindowFlag::maximizable:
      return state.maximizable;
    case WindowFlag::minimizable:
      return state.minimizable;
    case WindowFlag::closable:
      return state.closable;
    case WindowFlag::enabled:
      return state.enabled;
  }
  return false;
}

enum class WindowOp {
  show,
  hide,
  close,  // as a user's close: the window goes away; the last one ends the event loop
  minimize,
  unminimize,
  maximize,
  unmaximize,
  set_focus,
  center,
  start_dragging,  // begin a move drag with the pointer (title bar drag)
};

struct Notification {
  std::string title;
  std::string body;
  std::string icon;  // optional icon name or path
};

// The texts both backends fail with for an unknown label and for a label already in use.
inline std::string window_not_found(std::string_view label) {
  return "window " + std::string(label) + " not found";
}
inline std::string window_already_exists(std::string_view label) {
  return "a window labelled " + std::string(label) + " already exists";
}

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once by App before anything else; the backend calls back into the app for page
  // calls (App::handle_page_message), shortcut presses (through the stored callbacks) and
  // window events (App::emit_to with the names in window_rules.h).
  virtual void attach(App& app) = 0;

  // Runs the event loop on the calling (main) thread: calls on_ready once the loop is ready,
  // returns after quit().
  virtual void run(std::function<void()> on_ready) = 0;
  virtual void quit() = 0;
  // Runs `task` on the main thread, soon. Safe from any thread.
  virtual void dispatch(std::function<void()> task) = 0;

  // Windows. Creating, resizing and moving go through the rules of window_rules.h first.
  Result<void> create_window(const WindowDefinition& definition) {
    return open_window(starting_window(definition));
  }
  virtual std::vector<std::string> window_labels() const = 0;
  virtual Result<WindowState> window_state(std::string_view label) const = 0;
  // One flag alone. A backend whose full state is costly (X server round trips for the frame
  // and origin) reads only the flag; the default takes it from the full state.
  virtual Result<bool> window_flag(std::string_view label, WindowFlag flag) const {
    ASSIGN_OR_RETURN(auto state, window_state(label));
    return flag_of(state, flag);
  }
  virtual Result<void> window_op(std::string_view label, WindowOp op) = 0;
  virtual Result<void> set_always_on_top(std::string_view label, bool on) = 0;
  Result<void> set_size(std::string_view label, LogicalSize size) {
    const WindowDefinition* definition = window_definition(label);
    if (!definition) return make_error(window_not_found(label));
    ASSIGN_OR_RETURN(const LogicalSize allowed, allowed_window_size(*definition, size));
    return resize_window(label, allowed);
  }
  Result<void> set_position(std::string_view label, LogicalPosition position) {
    if (!window_definition(label)) return make_error(window_not_found(label));
    ASSIGN_OR_RETURN(const LogicalPosition allowed, allowed_window_position(position));
    return move_window(label, allowed);
  }

  // Delivers one bridge message (see bridge.h: event, channel message) to the page of a window.
  virtual void post_to_page(std::string_view label, const Json& message) = 0;
  // Told about every App::emit / emit_to before listeners get it (headless records these).
  virtual void event_emitted(std::string_view event, const Json& payload) {
    (void)event;
    (void)payload;
  }

  // System notification.
  virtual Result<void> show_notification(const Notification& notification) = 0;

  // System-wide shortcuts; on_press runs on the main thread. Registering a taken combination
  // fails with the platform's text.
  virtual Result<void> register_shortcut(const Accelerator& accelerator,
                                         std::function<void()> on_press) = 0;
  virtual Result<void> unregister_shortcut(const Accelerator& accelerator) = 0;

  // Opens a URL or path with the system's default handler (used by the opener plug-in).
  virtual Result<void> open_with_system(std::string_view url_or_path) = 0;

 protected:
  // The backends' own window code, called with what the rules allowed.
  virtual Result<void> open_window(const WindowDefinition& definition) = 0;
  // The definition a live window was created from, or null for an unknown label.
  virtual const WindowDefinition* window_definition(std::string_view label) const = 0;
  virtual Result<void> resize_window(std::string_view label, LogicalSize size) = 0;
  virtual Result<void> move_window(std::string_view label, LogicalPosition position) = 0;
};

}  // namespace quorvel::shell
