// The shell's platform layer on GTK 3 + WebKitGTK 4.1: the main loop, windows with web views
// serving the asset table, the page bridge, libnotify notifications and keybinder shortcuts.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/backend.h"
#include "shell/gtk/desktop_notifier.h"
#include "shell/gtk/global_hotkeys.h"
#include "shell/gtk/gtk_start.h"
#include "shell/gtk/web_engine.h"
#include "shell/gtk/web_window.h"

namespace quorvel::shell::gtk {

// Windows are addressed by label: an unknown one gives an error, a null or, in post_to_page,
// nothing at all. The state has no locks, so work from other threads must come in through
// dispatch.
class GtkBackend : public Backend {
 public:
  // Opens the display first (open_display).
  static Result<std::unique_ptr<GtkBackend>> create(GtkBackendOptions options);
  ~GtkBackend() override;

  void attach(App& app) override;
  void run(std::function<void()> on_ready) override;
  void quit() override;
  void dispatch(std::function<void()> task) override;

  std::vector<std::string> window_labels() const override;
  Result<WindowState> window_state(std::string_view label) const override;
  Result<bool> window_flag(std::string_view label, WindowFlag flag) const override;
  Result<void> window_op(std::string_view label, WindowOp op) override;
  Result<void> set_always_on_top(std::string_view label, bool on) override;

  void post_to_page(std::string_view label, const Json& message) override;
  Result<void> show_notification(const Notification& notification) override;
  Result<void> register_shortcut(const Accelerator& accelerator,
                                 std::function<void()> on_press) override;
  Result<void> unregister_shortcut(const Accelerator& accelerator) override;
  Result<void> open_with_system(std::string_view url_or_path) override;

 protected:
  Result<void> open_window(const WindowDefinition& definition) override;
  // The result belongs to the open window, so don't keep it beyond that window's life; null for an
  // unknown label.
  const WindowDefinition* window_definition(std::string_view label) const override;
  Result<void> resize_window(std::string_view label, LogicalSize size) override;
  Result<void> move_window(std::string_view label, LogicalPosition position) override;

 private:
  struct WindowEntry;

  explicit GtkBackend(GtkBackendOptions options);
  WebEngine& engine();
  WindowEntry* find(std::string_view label) const;
  void on_page_call(PageCall call, std::shared_ptr<PageReply> reply);
  void window_destroyed(const std::string& label);
  // In both handlers the last argument is the WindowEntry that was given when the signal was
  // connected.
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer entry);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer entry);

  GtkBackendOptions options_;
  // Not owned, and null until attach, which must therefore come before opening windows or showing
  // notifications.
  App* app_ = nullptr;
  std::unique_ptr<WebEngine> engine_;
  // std::less<> allows lookup by string_view. Entries are on the heap because signal handlers hold
  // their addresses.
  std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows_;
  // Created at first use, as is hotkeys_, so an app that needs neither starts neither.
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<GlobalHotkeys> hotkeys_;
  // True only while run is in progress; outside it, quit just records the request.
  bool running_ = false;
  // Set by quit and never cleared, so a quit that comes before run is not lost.
  bool quit_requested_ = false;
};

// "<Ctrl><Shift>space" for Ctrl+Shift+Space.
std::string gtk_accelerator(const Accelerator& accelerator);

}  // namespace quorvel::shell::gtk
