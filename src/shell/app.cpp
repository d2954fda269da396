/*
 * Connects the page, the plug-ins and the program's own commands to a backend that owns the
 * windows and the event loop. A page message is parsed, routed to a plug-in or to the invoke
 * handler, and answered through a Responder whose reply returns to the main thread. Events travel
 * the other way, from emit through the listener list to the pages. The listener list has its own
 * mutex, and work from other threads passes through the backend's dispatch. run() starts windows
 * and setup inside the loop, then acts on the restart flag or exit code left behind.
 */
#include "shell/app.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/paths.h"
#include "shell/startup.h"

namespace quorvel::shell {

// --- Window ---

Result<bool> Window::flag(WindowFlag flag) const {
  return backend_->window_flag(label_, flag);
}

Result<WindowState> Window::state() const {
  return backend_->window_state(label_);
}
Result<void> Window::show() {
  return backend_->window_op(label_, WindowOp::show);
}
Result<void> Window::hide() {
  return backend_->window_op(label_, WindowOp::hide);
}
Result<void> Window::close() {
  return backend_->window_op(label_, WindowOp::close);
}
Result<void> Window::minimize() {
  return backend_->window_op(label_, WindowOp::minimize);
}
Result<void> Window::unminimize() {
  return backend_->window_op(label_, WindowOp::unminimize);
}
Result<void> Window::maximize() {
  return backend_->window_op(label_, WindowOp::maximize);
}
Result<void> Window::unmaximize() {
  return backend_->window_op(label_, WindowOp::unmaximize);
}
Result<void> Window::set_focus() {
  return backend_->window_op(label_, WindowOp::set_focus);
}
Result<void> Window::start_dragging() {
  return backend_->window_op(label_, WindowOp::start_dragging);
}
Result<bool> Window::is_maximized() const {
  return flag(WindowFlag::maximized);
}
Result<bool> Window::is_minimized() const {
  return flag(WindowFlag::minimized);
}
Result<bool> Window::is_visible() const {
  return flag(WindowFlag::visible);
}
Result<void> Window::set_always_on_top(bool on) {
  return backend_->set_always_on_top(label_, on);
}
Result<bool> Window::is_always_on_top() const {
  return flag(WindowFlag::always_on_top);
}
Result<void> Window::set_size(LogicalSize size) {
  return backend_->set_size(label_, size);
}
Result<void> Window::set_position(LogicalPosition position) {
  return backend_->set_position(label_, position);
}

// --- App ---

App::App(AppContext context, std::unique_ptr<Backend> backend, StateRegistry states,
         InvokeHandler invoke_handler, SetupHook setup)
    : context_(std::move(context)),
      backend_(std::move(backend)),
      states_(std::move(states)),
      invoke_handler_(std::move(invoke_handler)),
      setup_(std::move(setup)),
      main_thread_(std::this_thread::get_id()) {
  // Attaching comes last, when every member is set, because the backend receives a reference to
  // this object. The constructing thread is the one that counts as the main thread from here on.
  backend_->attach(*this);
}

App::~App() = default;

std::optional<Window> App::get_window(std::string_view label) {
  auto labels = backend_->window_labels();
  // The label is checked only at this moment. The returned Window holds just a backend pointer and
  // the label, so its later calls can still fail if the window closes.
  if (std::find(labels.begin(), labels.end(), label) == labels.end()) return std::nullopt;
  return Window(*backend_, std::string(label));
}

std::vector<std::string> App::window_labels() const {
  return backend_->window_labels();
}

Result<void> App::emit(std::string_view event, const Json& payload) {
  // An empty window label means no filter: deliver_event then matches the listeners of each
  // window.
  return emit_to({}, event, payload);
}

Result<void> App::emit_to(std::string_view window, std::string_view event, const Json& payload) {
  if (!valid_event_name(event)) return make_error("invalid event name");
  // Off the main thread the whole emission moves there, so backends see one thread only.
  run_on_main([this, window = std::string(window), event = std::string(event), payload] {
    backend_->event_emitted(event, payload);
    deliver_event(window, event, payload);
  });
  return {};
}

void App::deliver_event(std::string_view target, std::string_view event, const Json& payload) {
  // Matches are copied under the lock and posted after it is released, so a backend that comes
  // back into listen or unlisten does not deadlock on the mutex. A listener removed in between can
  // still get this event.
  std::vector<Listener> matching;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& l : listeners_)
      if (l.event == event && (target.empty() || l.window == target)) matching.push_back(l);
  }
  for (const auto& l : matching)
    backend_->post_to_page(l.window, event_message(event, l.id, l.handler, payload));
}

std::uint64_t App::listen(std::string_view event, std::string_view window, std::uint64_t handler) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(listeners_mutex_);
    id = next_listener_id_++;
    listeners_.push_back({id, std::string(event), std::string(window), handler});
  }
  // Observers run outside the lock, so one may call has_listener or emit an event at once. The
  // observer list itself has no lock, so on_listen must not run at the same time as this loop.
  for (const auto& observer : listen_observers_) observer(event);
  return id;
}

bool App::has_listener(std::string_view event) {
  std::lock_guard lock(listeners_mutex_);
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.event == event; });
}

void App::forget_listeners(std::string_view window) {
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.window == window; });
}

void App::on_listen(std::function<void(std::string_view event)> observer) {
  listen_observers_.push_back(std::move(observer));
}

bool App::unlisten(std::uint64_t listener_id) {
  std::lock_guard lock(listeners_mutex_);
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const Listener& l) { return l.id == listener_id; });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

Result<void> App::add_plugin(std::unique_ptr<Plugin> plugin) {
  if (!plugin) return make_error("no plugin given");
  // Names must be unique because plugin() answers the first match, and route() finds its target
  // that way.
  if (this->plugin(plugin->name()) != nullptr)
    return make_error("plugin " + std::string(plugin->name()) + " is already added");
  // The plug-in joins the list before it is initialised, so lookups made during initialize already
  // find it; a failure takes it out again.
  Plugin& added = *plugins_.emplace_back(std::move(plugin));
  auto init = added.initialize(*this);
  if (!init) {
    // The name is copied first because pop_back destroys the plug-in that supplies it.
    std::string name(added.name());
    plugins_.pop_back();
    return make_error("failed to initialise plugin " + name + ": " + init.error());
  }
  return {};
}

Plugin* App::plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

std::vector<std::string> App::page_scripts() const {
  std::vector<std::string> scripts;
  for (const auto& p : plugins_)
    if (auto s = p->page_script(); !s.empty()) scripts.push_back(std::move(s));
  return scripts;
}

Result<std::filesystem::path> App::app_data_dir() const {
  ASSIGN_OR_RETURN(auto base, roaming_data_dir());
  return base / context_.identifier;
}

Result<std::filesystem::path> App::app_config_dir() const {
  ASSIGN_OR_RETURN(auto base, config_home_dir());
  return base / context_.identifier;
}

Result<std::filesystem::path> App::app_cache_dir() const {
  ASSIGN_OR_RETURN(auto base, cache_home_dir());
  return base / context_.identifier;
}

void App::run_on_main(std::function<void()> task) {
  if (on_main_thread())
    task();
  else
    backend_->dispatch(std::move(task));
}

void App::invoke(Invocation call, std::function<void(Reply)> deliver) {
  // Answers from other threads come back to the main thread before they reach the page.
  auto on_main = [this, deliver = std::move(deliver)](Reply reply) mutable {
    if (on_main_thread()) {
      deliver(std::move(reply));
    } else {
      // Both the callback and the reply move into the task, which leaves this wrapper empty. That
      // fits the rule of one reply per call.
      backend_->dispatch([deliver = std::move(deliver), reply = std::move(reply)]() mutable {
        deliver(std::move(reply));
      });
    }
  };
  Responder responder(call.command, std::move(on_main));
  // Page input reaches plug-ins and the program's handler as JSON they may read carelessly;
  // whatever they throw answers this call instead of ending the process.
  try {
    route(call, responder);
  } catch (const std::exception& e) {
    // An exception thrown after the answer is dropped, so the page does not get a second reply.
    if (!responder.answered()) responder.reject(e.what());
  }
}

void App::route(const Invocation& call, Responder& responder) {
  const std::string& name = call.command;

  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) {
    // A missing handler and a handler that returns false end the same way: the call is rejected as
    // an unknown command.
    if (!invoke_handler_ || !invoke_handler_(*this, call, responder))
      responder.reject(command_not_found(name));
    return;
  }

  // The check sees the full name, prefix included, and comes before the lookup. A denied call gets
  // the denial text even when no such plug-in exists.
  auto decision = check_permission(context_.permissions, name, call.caller);
  if (!decision) {
    responder.reject(decision.error());
    return;
  }
  std::string_view rest = std::string_view(name).substr(kPrefix.size());
  // For "plugin:store|get" the rest is "store|get", the bar is at 5, the plug-in is "store" and
  // the command "get". Without a bar the target stays null and the call is rejected before bar + 1
  // is used.
  auto bar = rest.find('|');
  Plugin* target = bar == std::string_view::npos ? nullptr : plugin(rest.substr(0, bar));
  if (target == nullptr) {
    responder.reject(command_not_found(name));
    return;
  }
  PluginCall plugin_call{call, rest.substr(bar + 1), decision.value()};
  // False means the plug-in does not know the command; the second test avoids rejecting a call it
  // has already answered.
  if (!target->handle(*this, plugin_call, responder) && !responder.answered())
    responder.reject(command_not_found(name));
}

void App::handle_page_message(const Json& message, Caller caller,
                              std::function<void(Json)> send_reply) {
  auto parsed = parse_page_call(message, std::move(caller));
  if (!parsed) {
    // A message that cannot be parsed may still carry a usable error callback id. With one, the
    // page's call fails with the parse error; without one, nobody can be answered and the text
    // goes to standard error.
    std::optional<std::uint64_t> error_id;
    if (message.is_object() && message.contains("error")) error_id = as_unsigned(message["error"]);
    if (error_id) {
      send_reply(Json{{"type", "reply"}, {"callback", *error_id}, {"payload", parsed.error()}});
    } else {
      std::fprintf(stderr, "[bridge] %s\n", parsed.error().c_str());
    }
    return;
  }
  // The reply needs only the callback ids: the arguments move on without a copy.
  PageCall& call = parsed.value();
  PageCall ids{{}, call.callback, call.error};
  invoke(std::move(call.invocation), [ids = std::move(ids), send_reply = std::move(send_reply)](
                                         Reply reply) { send_reply(reply_message(ids, reply)); });
}

Result<void> App::start() {
  // The first window that fails ends start-up, and the setup hook does not run.
  for (const auto& definition : context_.windows) {
    if (!definition.create) continue;
    auto created = backend_->create_window(definition);
    if (!created)
      return make_error("failed to create window " + definition.label + ": " + created.error());
  }
  if (setup_) return setup_(*this);
  return {};
}

int App::run() {
  backend_->run([this] {
    auto started = start();
    if (!started) fatal_stop(setup_failed_message(started.error()));
  });
  // Restart is tested before the exit code, so it wins when both were requested.
  if (restart_requested_) {
    auto exe = executable_path();
    if (exe) {
      std::vector<std::string> args = restart_argv_;
      if (args.empty()) args.push_back(exe->string());
      std::vector<char*> argv;
      // These pointers refer to the strings in args, so args must not change until execv has read
      // them. The closing null marks the end of the list.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // A successful execv replaces the process without flushing, so text still held in output
      // streams would be lost.
      std::fflush(nullptr);
      ::execv(exe->c_str(), argv.data());
      std::perror("failed to restart");
    }
    // Reached only when the path is unknown or execv failed, since a successful execv does not
    // return.
    return 1;
  }
  int code = exit_code_.load();
  // A negative value stands for no exit request, so a loop that ends by itself gives 0.
  return code < 0 ? 0 : code;
}

void App::request_restart() {
  // The flag is set before the loop is told to quit, so run() finds it once the loop has ended.
  restart_requested_ = true;
  backend_->quit();
}

void App::request_exit(int code) {
  exit_code_ = code;
  backend_->quit();
}

std::optional<int> App::exit_requested() const {
  int code = exit_code_.load();
  if (code < 0) return std::nullopt;
  return code;
}

}  // namespace quorvel::shell
