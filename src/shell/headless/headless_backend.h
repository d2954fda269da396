// An in-memory backend for tests and for quorvel-invoke: windows are records, everything the
// app asks of the platform is recorded, and a test plays the user (presses shortcuts, closes
// windows). Not thread-safe except dispatch(); use it from one thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend.h"

namespace quorvel::shell::headless {

struct WindowRecord {
  WindowDefinition definition;
  WindowState state;
};

struct PageMessage {
  std::string window;
  Json message;
};

struct EmittedEvent {
  std::string event;
  Json payload;
};

class HeadlessBackend : public Backend {
 public:
  // The pretend screen used for centring.
  explicit HeadlessBackend(PhysicalSize screen = {1920, 1080}, double scale_factor = 1.0);

  void attach(App& app) override { app_ = &app; }
  void run(std::function<void()> on_ready) override;
  void quit() override { quit_requested_ = true; }
  void dispatch(std::function<void()> task) override;

  std::vector<std::string> window_labels() const override;
  Result<WindowState> window_state(std::string_view label) const override;
  Result<void> window_op(std::string_view label, WindowOp op) override;
  Result<void> set_always_on_top(std::string_view label, bool on) override;

  void post_to_page(std::string_view label, const Json& message) override;
  void event_emitted(std::string_view event, const Json& payload) override;
  Result<void> show_notification(const Notification& notification) override;
  Result<void> register_shortcut(const Accelerator& accelerator,
                                 std::function<void()> on_press) override;
  Result<void> unregister_shortcut(const Accelerator& accelerator) override;
  Result<void> open_with_system(std::string_view url_or_path) override;

 protected:
  Result<void> open_window(const WindowDefinition& definition) override;
  const WindowDefinition* window_definition(std::string_view label) const override;
  Result<void> resize_window(std::string_view label, LogicalSize size) override;
  Result<void> move_window(std::string_view label, LogicalPosition position) override;

 public:
  // --- what tests look at and do ---
  // Runs queued dispatch() tasks until none is left; answers how many ran.
  std::size_t pump();
  // Pumps until `done` holds or `timeout_ms` passed (tasks may arrive from other threads).
  bool pump_until(const std::function<bool()>& done, int timeout_ms);

  WindowRecord* window(std::string_view label);
  const std::vector<PageMessage>& page_messages() const { return page_messages_; }
  const std::vector<EmittedEvent>& emitted() const { return emitted_; }
  const std::vector<Notification>& notifications() const { return notifications_; }
  const std::vector<std::string>& opened() const { return opened_; }
  std::vector<std::string> registered_shortcuts() const;    // canonical texts
  std::vector<WindowOp> ops(std::string_view label) const;  // operations in call order
  bool quit_requested() const { return quit_requested_; }

  // Plays the user pressing a shortcut; false when it is not registered.
  bool press_shortcut(const Accelerator& accelerator);
  // Makes the next calls of an operation fail with `error` (empty: succeed again).
  void fail_next(std::string_view operation, std::string error);
  // Takes the shortcut as if another program held it.
  void occupy_shortcut(const Accelerator& accelerator);
  void clear_records();

 private:
  Result<void> check_failure(std::string_view operation) const;
  Result<WindowRecord*> find(std::string_view label);

  App* app_ = nullptr;
  PhysicalSize screen_;
  double scale_factor_;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  std::map<std::string, std::vector<WindowOp>, std::less<>> ops_;
  std::vector<PageMessage> page_messages_;
  std::vector<EmittedEvent> emitted_;
  std::vector<Notification> notifications_;
  std::vector<std::string> opened_;
  std::map<std::string, std::function<void()>> shortcuts_;
  std::vector<std::string> occupied_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;
  bool quit_requested_ = false;
};

}  // namespace quorvel::shell::headless
