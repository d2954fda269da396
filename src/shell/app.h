// The running application: context, managed states, windows, events, plug-ins, restart/exit.
// Created by Builder::build; lives as long as the process's event loop.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.h"
#include "shell/backend.h"
#include "shell/bridge.h"
#include "shell/context.h"
#include "shell/invocation.h"
#include "shell/json.h"
#include "shell/plugin.h"
#include "shell/state_registry.h"

namespace quorvel::shell {

class App;

// The program's own commands (names without "plugin:"). Answers through the responder and
// returns true, or returns false without touching it when no command bears the name. The
// invocation lives only for the call: a handler that answers later moves the responder out
// and copies what it needs. Answers must come before the App is destroyed.
using InvokeHandler = std::function<bool(App& app, const Invocation& call, Responder& responder)>;

// Runs once on the main thread when the loop is ready, after the context's windows exist.
// An error stops start-up.
using SetupHook = std::function<Result<void>(App& app)>;

// A window by label; every operation goes to the backend and fails when the window is gone.
class Window {
 public:
  Window(Backend& backend, std::string label) : backend_(&backend), label_(std::move(label)) {}
  const std::string& label() const { return label_; }

  Result<WindowState> state() const;
  Result<void> show();
  Result<void> hide();
  Result<void> close();
  Result<void> minimize();
  Result<void> unminimize();
  Result<void> maximize();
  Result<void> unmaximize();
  Result<bool> is_maximized() const;
  Result<bool> is_minimized() const;
  Result<bool> is_visible() const;
  Result<void> set_focus();
  Result<void> start_dragging();
  Result<void> set_always_on_top(bool on);
  Result<bool> is_always_on_top() const;
  Result<void> set_size(LogicalSize size);
  Result<void> set_position(LogicalPosition position);

 private:
  Result<bool> flag(WindowFlag flag) const;

  Backend* backend_;
  std::string label_;
};

class App {
 public:
  // Use Builder::build.
  App(AppContext context, std::unique_ptr<Backend> backend, StateRegistry states,
      InvokeHandler invoke_handler, SetupHook setup);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  const AppContext& context() const { return context_; }
  Backend& backend() { return *backend_; }

  // Managed states (see StateRegistry). manage() may also be called from the setup hook.
  template <typename T, typename... Args>
  T& manage(Args&&... args) {
    return states_.manage<T>(std::forward<Args>(args)...);
  }
  template <typename T>
  T* try_state() const {
    return states_.try_get<T>();
  }
  template <typename T>
  Result<T*> state_for(std::string_view key, std::string_view command) const {
    return states_.get_for<T>(key, command);
  }

  // Windows.
  std::optional<Window> get_window(std::string_view label);
  std::vector<std::string> window_labels() const;

  // Events: reach every page listener of the event (emit) or those of one window (emit_to).
  // Event names: letters, digits, "-", "/", ":", "_"; error "invalid event name". Callable
  // from any thread; off the main thread the delivery happens there, soon after.
  Result<void> emit(std::string_view event, const Json& payload);
  Result<void> emit_to(std::string_view window, std::string_view event, const Json& payload);
  // Page listeners, kept by the event plug-in's commands. listen answers the listener id.
  std::uint64_t listen(std::string_view event, std::string_view window, std::uint64_t handler);
  bool unlisten(std::uint64_t listener_id);
  bool has_listener(std::string_view event);
  // Drops the listeners of a window's page (it navigated away or reloads).
  void forget_listeners(std::string_view window);
  // Tells `observer` the event of every new page listener, after it is added (main thread).
  void on_listen(std::function<void(std::string_view event)> observer);

  // Plug-ins, in the order they were added.
  Result<void> add_plugin(std::unique_ptr<Plugin> plugin);
  Plugin* plugin(std::string_view name) const;
  template <typename T>
  T* plugin_as(std::string_view name) const {
    return dynamic_cast<T*>(plugin(name));
  }
  // Scripts of all plug-ins for the page's document start, in plug-in order.
  std::vector<std::string> page_scripts() const;

  // Paths: the roaming app-data folder joined with the identifier ($XDG_DATA_HOME or
  // ~/.local/share, then "app.quorvel.desktop"); the store plug-in keeps its files here.
  Result<std::filesystem::path> app_data_dir() const;
  // $XDG_CONFIG_HOME (or ~/.config) joined with the identifier.
  Result<std::filesystem::path> app_config_dir() const;
  // $XDG_CACHE_HOME (or ~/.cache) joined with the identifier: what can be thrown away, such as
  // the web view's caches. Not the portable data folder: the page's data stays per user too.
  Result<std::filesystem::path> app_cache_dir() const;

  // Dispatches one call: "plugin:" names pass the permission check and go to their plug-in,
  // others go to the invoke handler. `deliver` receives exactly one reply (on the main
  // thread). Callable from the main thread only.
  void invoke(Invocation call, std::function<void(Reply)> deliver);
  // One page message in the wire format of bridge.h; the reply message goes to `send_reply`.
  void handle_page_message(const Json& message, Caller caller,
                           std::function<void(Json)> send_reply);

  // Runs `task` on the main thread (now, if already there).
  void run_on_main(std::function<void()> task);
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Creates the context's windows marked `create`, then runs the setup hook. Fails with
  // "failed to create window {label}: ..." or the hook's error text.
  Result<void> start();
  // start() inside the backend's event loop; returns the exit code when the loop ends. A
  // failed start writes "error while running the setup hook: {text}" to standard error and
  // exits 101. After a restart request the same executable is started again with the same
  // arguments (restart_argv) before returning.
  int run();

  // Restart: mark and quit the loop. Exit: quit with a code.
  void request_restart();
  void request_exit(int code);
  bool restart_requested() const { return restart_requested_; }
  std::optional<int> exit_requested() const;

  // The full command line for a restart, argv[0] first (set by the entry function; default:
  // the executable without arguments).
  void set_restart_argv(std::vector<std::string> argv) { restart_argv_ = std::move(argv); }

 private:
  struct Listener {
    std::uint64_t id;
    std::string event;
    std::string window;
    std::uint64_t handler;
  };

  void deliver_event(std::string_view target, std::string_view event, const Json& payload);
  // The routing behind invoke(); may throw, invoke() turns that into the call's rejection.
  void route(const Invocation& call, Responder& responder);

  AppContext context_;
  std::unique_ptr<Backend> backend_;
  StateRegistry states_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::mutex listeners_mutex_;
  std::vector<Listener> listeners_;
  std::vector<std::function<void(std::string_view)>> listen_observers_;
  std::uint64_t next_listener_id_ = 1;
  std::thread::id main_thread_;
  std::atomic<bool> restart_requested_ = false;
  std::atomic<int> exit_code_ = -1;
  std::vector<std::string> restart_argv_;
};

}  // namespace quorvel::shell
