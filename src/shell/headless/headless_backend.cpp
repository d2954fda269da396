/*
 * Plays a window system in memory: windows are records, operations change their state, and page
 * messages, events, notifications and opened addresses are only written to lists for later
 * inspection. Work for the loop is queued by dispatch and executed by pump, on whichever thread
 * calls run, pump or pump_until. Only the task queue is guarded by a lock; the window records and
 * lists are not. Operations that return a Result can be made to fail through fail_next, and such a
 * failure is checked before anything is changed.
 */
#include "shell/headless/headless_backend.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace quorvel::shell::headless {

namespace {

PhysicalPosition centred(PhysicalSize screen, PhysicalSize window) {
  // Computed in signed 64 bits, so a window larger than the screen gets a negative position: (1920
  // - 2000) / 2 = -40.
  return {
      static_cast<std::int32_t>((static_cast<std::int64_t>(screen.width) - window.width) / 2),
      static_cast<std::int32_t>((static_cast<std::int64_t>(screen.height) - window.height) / 2)};
}

}  // namespace

HeadlessBackend::HeadlessBackend(PhysicalSize screen, double scale_factor)
    : screen_(screen), scale_factor_(scale_factor) {}

void HeadlessBackend::run(std::function<void()> on_ready) {
  // Reset on entry, so a quit requested before run has no effect, while one requested inside
  // on_ready skips the loop.
  quit_requested_ = false;
  on_ready();
  while (!quit_requested_) {
    if (pump() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Runs what was queued between the last pass and the end of the loop, or by an on_ready that
  // also asked to quit.
  pump();
}

void HeadlessBackend::dispatch(std::function<void()> task) {
  std::lock_guard lock(tasks_mutex_);
  tasks_.push_back(std::move(task));
}

std::size_t HeadlessBackend::pump() {
  std::size_t ran = 0;
  for (;;) {
    // The task is taken out under the lock but run without it, so it can call dispatch itself.
    // Tasks added that way run in the same pump and are counted: one task that queues another
    // gives 2. A task that queues itself each time would keep pump from returning.
    std::function<void()> task;
    {
      std::lock_guard lock(tasks_mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

bool HeadlessBackend::pump_until(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Pumping and checking come before the deadline test, so even a timeout of 0 runs the queued
    // tasks and asks done once. A running task is not interrupted when the time is up.
    pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Reporting a failure does not use it up: the operation goes on failing until fail_next is called
// for it with an empty text.
Result<void> HeadlessBackend::check_failure(std::string_view operation) const {
  auto it = failures_.find(operation);
  if (it == failures_.end()) return {};
  return make_error(it->second);
}

void HeadlessBackend::fail_next(std::string_view operation, std::string error) {
  if (error.empty())
    failures_.erase(std::string(operation));
  else
    failures_[std::string(operation)] = std::move(error);
}

// For operations that must report an unknown label as an error; window() gives null instead. The
// pointer is valid until that window is closed.
Result<WindowRecord*> HeadlessBackend::find(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return make_error(window_not_found(label));
  return &it->second;
}

WindowRecord* HeadlessBackend::window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

const WindowDefinition* HeadlessBackend::window_definition(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second.definition;
}

Result<void> HeadlessBackend::open_window(const WindowDefinition& d) {
  // The planned failure is looked at before the label, so it also hides a duplicate label. Either
  // error leaves the existing windows as they were.
  if (auto f = check_failure("create_window"); !f) return f;
  if (windows_.contains(d.label)) return make_error(window_already_exists(d.label));
  WindowRecord record{d, {}};
  WindowState& s = record.state;
  s.label = d.label;
  s.title = d.title;
  s.inner_size = {to_physical(d.width, scale_factor_), to_physical(d.height, scale_factor_)};
  s.outer_size = s.inner_size;  // no decorations are drawn around the page here
  // center wins over x and y. Otherwise the logical position is scaled, with a missing coordinate
  // taken as 0: x = 100 at a scale of 1.5 gives 150.
  if (d.center) {
    s.outer_position = centred(screen_, s.outer_size);
  } else {
    s.outer_position = {static_cast<std::int32_t>(std::lround(d.x.value_or(0) * scale_factor_)),
                        static_cast<std::int32_t>(std::lround(d.y.value_or(0) * scale_factor_))};
  }
  s.inner_position = s.outer_position;
  s.scale_factor = scale_factor_;
  s.maximized = d.maximized;
  s.visible = d.visible;
  // A window that starts hidden does not get the focus, even if its definition asks for it.
  s.focused = d.visible && d.focus;
  s.always_on_top = d.always_on_top;
  s.fullscreen = d.fullscreen;
  s.resizable = d.resizable;
  s.decorated = d.decorations;
  s.maximizable = d.maximizable;
  s.minimizable = d.minimizable;
  s.closable = d.closable;
  // Keeps the focus on one window. The new record is not in the map yet, so the loop cannot clear
  // its flag. s points into record and must not be used after the move below.
  if (s.focused)
    for (auto& [label, other] : windows_) other.state.focused = false;
  windows_.emplace(d.label, std::move(record));
  return {};
}

std::vector<std::string> HeadlessBackend::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

Result<WindowState> HeadlessBackend::window_state(std::string_view label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return make_error(window_not_found(label));
  RETURN_IF_ERROR(check_failure("window_state"));
  return it->second.state;
}

namespace {

// These names are the keys fail_next expects: "hide" makes WindowOp::hide fail.
const char* op_name(WindowOp op) {
  switch (op) {
    case WindowOp::show:
      return "show";
    case WindowOp::hide:
      return "hide";
    case WindowOp::close:
      return "close";
    case WindowOp::minimize:
      return "minimize";
    case WindowOp::unminimize:
      return "unminimize";
    case WindowOp::maximize:
      return "maximize";
    case WindowOp::unmaximize:
      return "unmaximize";
    case WindowOp::set_focus:
      return "set_focus";
    case WindowOp::center:
      return "center";
    case WindowOp::start_dragging:
      return "start_dragging";
  }
  return "unknown";
}

}  // namespace

Result<void> HeadlessBackend::window_op(std::string_view label, WindowOp op) {
  // An unknown label is reported before a planned failure. An operation that fails either way is
  // not added to the log and changes no state.
  ASSIGN_OR_RETURN(auto found, find(label));
  if (auto f = check_failure(op_name(op)); !f) return f;
  WindowState& s = found->state;
  ops_[std::string(label)].push_back(op);
  switch (op) {
    case WindowOp::show:
      s.visible = true;
      break;
    case WindowOp::hide:
      s.visible = false;
      s.focused = false;
      break;
    case WindowOp::close:
      // s and found dangle from here on. The log is kept apart from the windows, so ops() still
      // shows the close afterwards.
      windows_.erase(windows_.find(label));
      if (windows_.empty()) quit_requested_ = true;  // the last window ends the loop
      break;
    case WindowOp::minimize:
      s.minimized = true;
      s.focused = false;
      break;
    case WindowOp::unminimize:
      s.minimized = false;
      break;
    case WindowOp::maximize:
      // Only the flag changes; size and position stay as they were.
      s.maximized = true;
      break;
    case WindowOp::unmaximize:
      s.maximized = false;
      break;
    case WindowOp::set_focus:
      // Clears this window's flag too, so its own must be set afterwards.
      for (auto& [l, other] : windows_) other.state.focused = false;
      s.focused = true;
      break;
    case WindowOp::center:
      s.outer_position = centred(screen_, s.outer_size);
      s.inner_position = s.outer_position;
      break;
    // Leaves nothing but its entry in the log.
    case WindowOp::start_dragging:
      break;
  }
  return {};
}

Result<void> HeadlessBackend::set_always_on_top(std::string_view label, bool on) {
  ASSIGN_OR_RETURN(auto found, find(label));
  if (auto f = check_failure("set_always_on_top"); !f) return f;
  found->state.always_on_top = on;
  return {};
}

Result<void> HeadlessBackend::resize_window(std::string_view label, LogicalSize size) {
  ASSIGN_OR_RETURN(auto found, find(label));
  // The key for fail_next is "set_size", not the method's name; move_window likewise uses
  // "set_position".
  if (auto f = check_failure("set_size"); !f) return f;
  WindowState& s = found->state;
  s.inner_size = {to_physical(size.width, s.scale_factor),
                  to_physical(size.height, s.scale_factor)};
  s.outer_size = s.inner_size;
  return {};
}

Result<void> HeadlessBackend::move_window(std::string_view label, LogicalPosition position) {
  ASSIGN_OR_RETURN(auto found, find(label));
  if (auto f = check_failure("set_position"); !f) return f;
  WindowState& s = found->state;
  // Scaled by the window's own factor: x = 10.5 at a scale of 2 gives 21. Inner and outer position
  // stay equal, as there is no frame.
  s.outer_position = {static_cast<std::int32_t>(std::lround(position.x * s.scale_factor)),
                      static_cast<std::int32_t>(std::lround(position.y * s.scale_factor))};
  s.inner_position = s.outer_position;
  return {};
}

void HeadlessBackend::post_to_page(std::string_view label, const Json& message) {
  // The label is not checked, so messages to a window that does not exist are recorded too.
  page_messages_.push_back({std::string(label), message});
}

void HeadlessBackend::event_emitted(std::string_view event, const Json& payload) {
  emitted_.push_back({std::string(event), payload});
}

Result<void> HeadlessBackend::show_notification(const Notification& notification) {
  if (auto f = check_failure("show_notification"); !f) return f;
  notifications_.push_back(notification);
  return {};
}

Result<void> HeadlessBackend::register_shortcut(const Accelerator& accelerator,
                                                std::function<void()> on_press) {
  if (auto f = check_failure("register_shortcut"); !f) return f;
  // Shortcuts are compared by this text, so two accelerators that print alike count as the same
  // one. A combination marked by occupy_shortcut is refused before the backend's own registrations
  // are checked.
  std::string text = accelerator.to_string();
  for (const auto& taken : occupied_)
    if (taken == text) return make_error(text + " is taken by another program");
  if (shortcuts_.contains(text)) return make_error(text + " is already registered");
  shortcuts_.emplace(text, std::move(on_press));
  return {};
}

Result<void> HeadlessBackend::unregister_shortcut(const Accelerator& accelerator) {
  if (auto f = check_failure("unregister_shortcut"); !f) return f;
  if (shortcuts_.erase(accelerator.to_string()) == 0)
    return make_error(accelerator.to_string() + " is not registered");
  return {};
}

Result<void> HeadlessBackend::open_with_system(std::string_view url_or_path) {
  if (auto f = check_failure("open_with_system"); !f) return f;
  opened_.emplace_back(url_or_path);
  return {};
}

std::vector<std::string> HeadlessBackend::registered_shortcuts() const {
  std::vector<std::string> out;
  for (const auto& [text, handler] : shortcuts_) out.push_back(text);
  return out;
}

std::vector<WindowOp> HeadlessBackend::ops(std::string_view label) const {
  // A label without logged operations gives an empty list, not an error.
  auto it = ops_.find(label);
  return it == ops_.end() ? std::vector<WindowOp>{} : it->second;
}

bool HeadlessBackend::press_shortcut(const Accelerator& accelerator) {
  // Only registered shortcuts fire. One that is merely occupied gives false.
  auto it = shortcuts_.find(accelerator.to_string());
  if (it == shortcuts_.end()) return false;
  auto handler = it->second;  // the handler may unregister itself
  handler();
  return true;
}

void HeadlessBackend::occupy_shortcut(const Accelerator& accelerator) {
  // Affects later registrations only; a shortcut that is already registered keeps working.
  occupied_.push_back(accelerator.to_string());
}

void HeadlessBackend::clear_records() {
  // Empties the recorded lists only. Windows, shortcuts, occupied combinations, planned failures
  // and queued tasks stay.
  page_messages_.clear();
  emitted_.clear();
  notifications_.clear();
  opened_.clear();
  ops_.clear();
}

}  // namespace quorvel::shell::headless
