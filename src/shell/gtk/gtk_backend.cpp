/*
 * Runs the app's windows, page bridge, notifications and shortcuts on one GTK main loop. The app
 * must be attached first; run then starts the loop and calls on_ready from inside it, and opening
 * the first window builds the web engine. A page's message goes from its WebWindow through
 * on_page_call to the app, whose answer returns by the reply object, while post_to_page carries
 * messages the other way. Windows are found by label in windows_, and when the last one is
 * destroyed the loop is asked to quit.
 */
#include "shell/gtk/gtk_backend.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>

#include "shell/app.h"
#include "shell/gtk/internals_script.h"
#include "shell/gtk/painting_mode.h"

namespace quorvel::shell::gtk {

// One open window and what its signal handlers need. They hold a raw pointer to it, so it must
// keep its address for as long as they are connected.
struct GtkBackend::WindowEntry {
  GtkBackend* backend = nullptr;
  std::string label;
  std::unique_ptr<WebWindow> web;
  // The geometry last reported, kept so that on_configure sends only changes.
  PhysicalSize last_size;
  PhysicalPosition last_position;
  // The value last requested, since GtkWindow in GTK 3 has no getter for it.
  bool always_on_top = false;
};

namespace {

// Runs a task once: G_SOURCE_REMOVE takes the source off the loop, and GLib then calls
// delete_task.
gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// The main loop owns a dispatched task until it has run (or is dropped unrun).
void delete_task(gpointer data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
}

// Gets a fresh X server time for focus requests, because window managers may refuse one with an
// old or missing timestamp. Without an X11 window there is none to get, and GDK_CURRENT_TIME
// stands for "unknown".
guint32 server_time(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk && GDK_IS_X11_WINDOW(gdk)) return gdk_x11_get_server_time(gdk);
  return GDK_CURRENT_TIME;
}

}  // namespace

// The text is also the key under which GlobalHotkeys keeps the binding, so registering and
// unregistering must produce the same string; the fixed order of the modifiers sees to that.
std::string gtk_accelerator(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.ctrl) text += "<Ctrl>";
  if (accelerator.shift) text += "<Shift>";
  if (accelerator.alt) text += "<Alt>";
  if (accelerator.super) text += "<Super>";
  static const std::map<std::string, std::string, std::less<>> names = {
      {"Space", "space"},    {"Enter", "Return"},        {"Tab", "Tab"},
      {"Escape", "Escape"},  {"Backspace", "BackSpace"}, {"Delete", "Delete"},
      {"Insert", "Insert"},  {"Home", "Home"},           {"End", "End"},
      {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},  {"Up", "Up"},
      {"Down", "Down"},      {"Left", "Left"},           {"Right", "Right"}};
  if (auto it = names.find(accelerator.key); it != names.end()) {
    text += it->second;
  } else if (accelerator.key.size() == 1) {
    // GTK wants key names, not characters: Ctrl and a comma give "<Ctrl>comma". Capital letters
    // are lowered first, as Shift is written as a modifier of its own: K becomes "k".
    const char c = accelerator.key[0];
    const guint keyval = gdk_unicode_to_keyval(static_cast<guint32>(
        (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : static_cast<unsigned char>(c)));
    const char* name = gdk_keyval_name(keyval);
    text += name ? name : accelerator.key;
  } else {
    text += accelerator.key;  // F1..F24
  }
  return text;
}

Result<void> open_display() {
  // Before GTK starts its threads: the web processes inherit the painting choice.
  choose_painting_mode();
  // GTK reads no arguments of ours: deep links and the test switch stay untouched.
  if (!gtk_init_check(nullptr, nullptr))
    return make_error("failed to open display (no X server; try xvfb-run)");
  return {};
}

Result<std::unique_ptr<GtkBackend>> GtkBackend::create(GtkBackendOptions options) {
  RETURN_IF_ERROR(open_display());
  return std::unique_ptr<GtkBackend>(new GtkBackend(std::move(options)));
}

Result<std::unique_ptr<Backend>> make_gtk_backend(GtkBackendOptions options) {
  ASSIGN_OR_RETURN(auto backend, GtkBackend::create(std::move(options)));
  return std::unique_ptr<Backend>(std::move(backend));
}

GtkBackend::GtkBackend(GtkBackendOptions options) : options_(std::move(options)) {}

GtkBackend::~GtkBackend() {
  // The windows go before the engine they were built on.
  windows_.clear();
  engine_.reset();
  hotkeys_.reset();
  notifier_.reset();
}

void GtkBackend::attach(App& app) {
  app_ = &app;
  g_set_application_name(app.context().product_name.c_str());
}

// Blocks until the loop ends. on_ready is dispatched rather than called, so it runs with the loop
// already turning and may open windows or quit.
void GtkBackend::run(std::function<void()> on_ready) {
  running_ = true;
  dispatch([this, on_ready = std::move(on_ready)] {
    if (on_ready) on_ready();
    // A quit requested before the loop started had no loop to stop, so it takes effect here, after
    // on_ready.
    if (quit_requested_) gtk_main_quit();
  });
  gtk_main();
  running_ = false;
}

// The request is remembered even when no loop runs, because gtk_main_quit is only valid inside
// gtk_main.
void GtkBackend::quit() {
  quit_requested_ = true;
  if (running_ && gtk_main_level() > 0) gtk_main_quit();
}

// Queues the task for a later turn of the loop, even when called from the loop itself. GLib allows
// adding idle sources from other threads, so this is also the way back to the GTK thread.
void GtkBackend::dispatch(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // release hands the task to GLib, which gives it back to delete_task. G_PRIORITY_DEFAULT puts it
  // ahead of ordinary idle work and of GTK's redraws.
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, owned.release(), &delete_task);
}

// Built on first use by open_window, because it needs the app's context and folders; attach must
// have run by then.
WebEngine& GtkBackend::engine() {
  if (engine_) return *engine_;
  const AppContext& context = app_->context();
  EngineOptions engine_options;
  // The page's stored data lives under the app's data folder, as resolved by the core; without
  // one it lives for this run only.
  if (auto dir = app_->app_data_dir()) {
    engine_options.data_dir = *dir / "webview";
  } else {
    std::fprintf(stderr, "[shell] page data is not kept: %s\n", dir.error().c_str());
  }
  // Its caches go where the core keeps what can be thrown away; without one, WebKit picks.
  if (auto dir = app_->app_cache_dir()) {
    engine_options.cache_dir = *dir;
  } else {
    std::fprintf(stderr, "[shell] web caches go to the web engine's default folder: %s\n",
                 dir.error().c_str());
  }
  engine_options.automation = options_.automation;
  engine_options.automation_name = "quorvel";
  engine_options.automation_version = context.version;
  const AssetTable* assets = context.assets;
  // The lambda keeps a plain pointer to the asset table, so the table must outlive the engine.
  // Without a table, or when a load fails, the page gets an empty text/plain body.
  engine_ = std::make_unique<WebEngine>(engine_options, [assets](std::string_view path) {
    ServedAsset served{"", "text/plain"};
    if (!assets) return served;
    auto asset = assets->load(path);
    if (!asset) {
      std::fprintf(stderr, "[shell] failed to serve %.*s: %s\n", static_cast<int>(path.size()),
                   path.data(), asset.error().c_str());
      return served;
    }
    served.bytes.assign(asset->bytes.begin(), asset->bytes.end());
    served.content_type = asset->content_type;
    return served;
  });
  // Picks the window labelled "main" if it is open, otherwise the first in label order, and null
  // when there are no windows.
  engine_->set_automation_view([this]() -> WebKitWebView* {
    auto* entry = find("main");
    if (!entry && !windows_.empty()) entry = windows_.begin()->second.get();
    return entry ? entry->web->view() : nullptr;
  });
  return *engine_;
}

GtkBackend::WindowEntry* GtkBackend::find(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

const WindowDefinition* GtkBackend::window_definition(std::string_view label) const {
  const WindowEntry* entry = find(label);
  return entry ? &entry->web->definition() : nullptr;
}

// Builds the window, connects its signals and only then files it under its label. The app's page
// scripts come before those from the options.
Result<void> GtkBackend::open_window(const WindowDefinition& definition) {
  if (find(definition.label)) {
    return make_error(window_already_exists(definition.label));
  }
  WindowExtras extras;
  extras.page_scripts = app_->page_scripts();
  extras.page_scripts.insert(extras.page_scripts.end(), options_.page_scripts.begin(),
                             options_.page_scripts.end());
  extras.icon = app_->context().default_window_icon;

  auto entry = std::make_unique<WindowEntry>();
  entry->backend = this;
  entry->label = definition.label;
  entry->always_on_top = definition.always_on_top;
  const std::string label = definition.label;
  entry->web = std::make_unique<WebWindow>(
      engine(), definition, std::move(extras),
      [this](PageCall call, std::shared_ptr<PageReply> reply) {
        on_page_call(std::move(call), std::move(reply));
      },
      [this, label] { window_destroyed(label); });
  // The pointer stays good after the move into windows_, since only the unique_ptr moves and not
  // the entry.
  g_signal_connect(entry->web->window(), "configure-event", G_CALLBACK(&GtkBackend::on_configure),
                   entry.get());
  g_signal_connect(entry->web->view(), "load-changed", G_CALLBACK(&GtkBackend::on_load_changed),
                   entry.get());
  windows_.emplace(label, std::move(entry));
  return {};
}

// Text that does not parse is answered at once with the error and does not reach the app.
void GtkBackend::on_page_call(PageCall call, std::shared_ptr<PageReply> reply) {
  auto message = parse_page_text(call.message);
  if (!message) {
    reply->fail(message.error());
    return;
  }
  Caller caller;
  caller.window = call.window_label;
  caller.webview = call.window_label;
  // Decided by the address of the page that sent the call, not by the window's label, so a window
  // that has gone to an outside page counts as remote.
  caller.origin = WebEngine::is_local_uri(call.page_uri) ? PageOrigin::app_local()
                                                         : PageOrigin::remote(call.page_uri);
  // The callback shares ownership of the reply, so the app may answer after this method has
  // returned.
  app_->handle_page_message(*message, std::move(caller),
                            [reply](Json answer) { reply->send(page_text(answer)); });
}

// Takes the window out of windows_ at once, so lookups by label fail from here on, while the
// object itself lives until the dispatched task.
void GtkBackend::window_destroyed(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The WebWindow is inside its own destroy signal: release it once the signal is done (or
  // with the dispatched task, should the loop end first).
  std::shared_ptr<WindowEntry> entry = std::move(it->second);
  windows_.erase(it);
  // std::function needs a copyable target, which is why the entry was moved into a shared_ptr.
  dispatch([entry = std::move(entry)]() mutable { entry.reset(); });
  if (windows_.empty()) quit();
}

// Comes for moves and resizes alike, in logical pixels, while the events carry physical ones: at
// scale 2, x = 100 is reported as 200. A pure move sends no resize event.
gboolean GtkBackend::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  const PhysicalSize size{to_physical(event->width, scale), to_physical(event->height, scale)};
  const PhysicalPosition position{event->x * scale, event->y * scale};
  App* app = entry->backend->app_;
  if (size != entry->last_size) {
    entry->last_size = size;
    (void)app->emit_to(entry->label, kWindowResizedEvent,
                       Json{{"width", size.width}, {"height", size.height}});
  }
  if (position != entry->last_position) {
    entry->last_position = position;
    (void)app->emit_to(entry->label, kWindowMovedEvent, Json{{"x", position.x}, {"y", position.y}});
  }
  // FALSE lets GTK's own handling of the event go on.
  return FALSE;
}

void GtkBackend::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document replaces the page: the old one's listeners are gone with it.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* entry = static_cast<WindowEntry*>(data);
  entry->backend->app_->forget_listeners(entry->label);
}

std::vector<std::string> GtkBackend::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& entry : windows_) labels.push_back(entry.first);
  return labels;
}

// Sizes and positions come out in physical pixels, unlike those resize_window and move_window
// take, which are logical.
Result<WindowState> GtkBackend::window_state(std::string_view label) const {
  const WindowEntry* entry = find(label);
  if (!entry) return make_error(window_not_found(label));
  GtkWindow* window = entry->web->window();
  GtkWidget* widget = GTK_WIDGET(window);
  const int scale = gtk_widget_get_scale_factor(widget);
  WindowState state;
  state.label = entry->label;
  const char* title = gtk_window_get_title(window);
  state.title = title ? title : "";
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_get_position(window, &x, &y);
  state.inner_size = {to_physical(width, scale), to_physical(height, scale)};
  // Until the window is realised there is no GdkWindow to measure, so the outer and inner values
  // start out equal.
  state.outer_size = state.inner_size;
  state.outer_position = {x * scale, y * scale};
  state.inner_position = state.outer_position;
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
    GdkRectangle frame{};
    // The frame includes the window manager's title bar and borders, while the origin below is the
    // corner of the content. At scale 1, a frame at y = 50 with a 30-pixel title bar gives outer y
    // 50 and inner y 80.
    gdk_window_get_frame_extents(gdk, &frame);
    state.outer_size = {to_physical(frame.width, scale), to_physical(frame.height, scale)};
    state.outer_position = {frame.x * scale, frame.y * scale};
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(gdk, &origin_x, &origin_y);
    state.inner_position = {origin_x * scale, origin_y * scale};
    const GdkWindowState flags = gdk_window_get_state(gdk);
    state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  state.scale_factor = scale;
  state.maximized = gtk_window_is_maximized(window);
  state.visible = gtk_widget_get_visible(widget);
  state.focused = gtk_window_is_active(window);
  state.always_on_top = entry->always_on_top;
  state.resizable = gtk_window_get_resizable(window);
  state.decorated = gtk_window_get_decorated(window);
  // GTK 3 has no separate setting for this, so it follows resizable.
  state.maximizable = state.resizable;
  state.minimizable = true;
  state.closable = gtk_window_get_deletable(window);
  state.enabled = gtk_widget_get_sensitive(widget);
  return state;
}

// Answers one question without collecting a whole WindowState. Both read the same sources, so a
// change to one must be made in the other too.
Result<bool> GtkBackend::window_flag(std::string_view label, WindowFlag flag) const {
  const WindowEntry* entry = find(label);
  if (!entry) return make_error(window_not_found(label));
  GtkWindow* window = entry->web->window();
  GtkWidget* widget = GTK_WIDGET(window);
  // GDK keeps the window state from its own events: reading it asks the X server nothing.
  auto gdk_state = [widget](GdkWindowState bit) {
    // A window not yet realised has no GdkWindow, and the bit then reads as false.
    GdkWindow* gdk = gtk_widget_get_window(widget);
    return gdk && (gdk_window_get_state(gdk) & bit) != 0;
  };
  switch (flag) {
    case WindowFlag::maximized:
      return static_cast<bool>(gtk_window_is_maximized(window));
    case WindowFlag::minimized:
      return gdk_state(GDK_WINDOW_STATE_ICONIFIED);
    case WindowFlag::visible:
      return static_cast<bool>(gtk_widget_get_visible(widget));
    case WindowFlag::focused:
      return static_cast<bool>(gtk_window_is_active(window));
    case WindowFlag::always_on_top:
      return entry->always_on_top;
    case WindowFlag::fullscreen:
      return gdk_state(GDK_WINDOW_STATE_FULLSCREEN);
    case WindowFlag::resizable:
    case WindowFlag::maximizable:
      return static_cast<bool>(gtk_window_get_resizable(window));
    case WindowFlag::decorated:
      return static_cast<bool>(gtk_window_get_decorated(window));
    case WindowFlag::minimizable:
      return true;
    case WindowFlag::closable:
      return static_cast<bool>(gtk_window_get_deletable(window));
    case WindowFlag::enabled:
      return static_cast<bool>(gtk_widget_get_sensitive(widget));
  }
  // Reached only for a value that no case above handles.
  return false;
}

// Minimising, maximising, focusing and moving are requests to the window manager: success means
// the request was made, not that the state has already changed.
Result<void> GtkBackend::window_op(std::string_view label, WindowOp op) {
  WindowEntry* entry = find(label);
  if (!entry) return make_error(window_not_found(label));
  GtkWindow* window = entry->web->window();
  switch (op) {
    case WindowOp::show:
      gtk_widget_show(GTK_WIDGET(window));
      break;
    case WindowOp::hide:
      gtk_widget_hide(GTK_WIDGET(window));
      break;
    case WindowOp::close:
      // Goes through delete-event, as the title bar's button does, so a handler can still refuse.
      gtk_window_close(window);
      break;
    case WindowOp::minimize:
      gtk_window_iconify(window);
      break;
    case WindowOp::unminimize:
      gtk_window_deiconify(window);
      break;
    case WindowOp::maximize:
      gtk_window_maximize(window);
      break;
    case WindowOp::unmaximize:
      gtk_window_unmaximize(window);
      break;
    case WindowOp::set_focus:
      gtk_window_present_with_time(window, server_time(window));
      break;
    case WindowOp::center: {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
      // A window not yet realised is on no monitor, so the primary one is used; X may have no
      // primary set, hence the fall-back to monitor 0.
      GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk)
                                : gdk_display_get_primary_monitor(display);
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
      if (!monitor) return make_error("no monitor to centre the window on");
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      int width = 0, height = 0;
      gtk_window_get_size(window, &width, &height);
      // The work area leaves out panels and starts at the monitor's own offset: in an area 1920
      // wide at x = 1920, a window 800 wide goes to 1920 + 560 = 2480.
      gtk_window_move(window, area.x + (area.width - width) / 2,
                      area.y + (area.height - height) / 2);
      break;
    }
    case WindowOp::start_dragging: {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      int x = 0, y = 0;
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      // Hands the move to the window manager as if button 1 had gone down at the pointer, in root
      // coordinates.
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      break;
    }
  }
  return {};
}

Result<void> GtkBackend::set_always_on_top(std::string_view label, bool on) {
  WindowEntry* entry = find(label);
  if (!entry) return make_error(window_not_found(label));
  gtk_window_set_keep_above(entry->web->window(), on);
  entry->always_on_top = on;
  return {};
}

// GTK works in logical pixels itself, so no scale is applied; a width of 640.5 is rounded to 641.
Result<void> GtkBackend::resize_window(std::string_view label, LogicalSize size) {
  WindowEntry* entry = find(label);
  if (!entry) return make_error(window_not_found(label));
  gtk_window_resize(entry->web->window(), static_cast<int>(std::lround(size.width)),
                    static_cast<int>(std::lround(size.height)));
  return {};
}

Result<void> GtkBackend::move_window(std::string_view label, LogicalPosition position) {
  WindowEntry* entry = find(label);
  if (!entry) return make_error(window_not_found(label));
  gtk_window_move(entry->web->window(), static_cast<int>(std::lround(position.x)),
                  static_cast<int>(std::lround(position.y)));
  return {};
}

// A message for a window that is already gone is dropped without an error.
void GtkBackend::post_to_page(std::string_view label, const Json& message) {
  if (WindowEntry* entry = find(label)) entry->web->evaluate(receive_script(page_text(message)));
}

// libnotify is started at the first notification. The notifier is kept even if that failed, and
// later calls then return its error without a new attempt.
Result<void> GtkBackend::show_notification(const Notification& notification) {
  if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>(app_->context().product_name);
  return notifier_->show(notification.title, notification.body, notification.icon);
}

Result<void> GtkBackend::register_shortcut(const Accelerator& accelerator,
                                           std::function<void()> on_press) {
  if (!hotkeys_) hotkeys_ = std::make_unique<GlobalHotkeys>();
  return hotkeys_->bind(gtk_accelerator(accelerator), std::move(on_press));
}

// Succeeds also when the shortcut was never registered.
Result<void> GtkBackend::unregister_shortcut(const Accelerator& accelerator) {
  if (hotkeys_) hotkeys_->unbind(gtk_accelerator(accelerator));
  return {};
}

Result<void> GtkBackend::open_with_system(std::string_view url_or_path) {
  const std::string target(url_or_path);
  std::string uri = target;
  g_autofree char* scheme = g_uri_parse_scheme(target.c_str());
  if (!scheme) {
    g_autoptr(GFile) file = g_file_new_for_path(target.c_str());
    g_autofree char* file_uri = g_file_get_uri(file);
    uri = file_uri;
  }
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    return make_error("failed to open " + target + ": " + (error ? error->message : "no handler"));
  return {};
}

}  // namespace quorvel::shell::gtk
