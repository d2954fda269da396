/*
 * Builds a GTK window around one web view, loads the page from the asset scheme and carries calls
 * between page and shell. A posted message arrives in on_message, which pairs it with a PageReply
 * and passes both to the call handler; the answer may come later and from another thread, and is
 * delivered through the main context. Scripts go the other way through evaluate. GTK can destroy
 * the window before its WebWindow, so window_ and view_ turn null at that moment and later code
 * checks them.
 */
#include "shell/gtk/web_window.h"

#include <jsc/jsc.h>

#include <cmath>
#include <cstdio>

#include "shell/gtk/internals_script.h"

namespace quorvel::shell::gtk {
namespace {

// All that one answer needs on its way to the main thread. It owns its references, so the
// PageReply that made it may already be gone when it is delivered.
struct ReplyTask {
  ScriptReplyPtr reply;
  GObjectPtr<JSCContext> context;
  bool ok;
  std::string text;
};

int rounded(double length) {
  // Halves round away from zero: 800.5 becomes 801.
  return static_cast<int>(std::lround(length));
}

gboolean deliver_reply(gpointer data) {
  auto* task = static_cast<ReplyTask*>(data);
  if (task->ok) {
    // Building a JavaScript string needs the context the message came from, which is why the task
    // keeps it alive.
    g_autoptr(JSCValue) value = jsc_value_new_string(task->context.get(), task->text.c_str());
    webkit_script_message_reply_return_value(task->reply.get(), value);
  } else {
    webkit_script_message_reply_return_error_message(task->reply.get(), task->text.c_str());
  }
  // Runs once. The task is not freed here, since drop_reply does that for a delivered task too.
  return G_SOURCE_REMOVE;
}

// The main context owns a handed-over task until it has run (or is dropped unrun).
void drop_reply(gpointer data) {
  std::unique_ptr<ReplyTask> task(static_cast<ReplyTask*>(data));
}

}  // namespace

std::string page_path(std::string_view url) {
  // "" and "index.html" both end as "/": the first just gains the slash, the second becomes
  // "/index.html" and is then mapped. "/settings" stays as it is.
  std::string path(url);
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  // The entry page shows at the root: the page's router reads the path as its route.
  if (path == "/index.html") return "/";
  return path;
}

// Takes references of its own to both objects, because the answer may be given long after the
// signal handler that received them has returned.
PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReply::~PageReply() {
  if (reply_) fail("the shell dropped the call without an answer");
}

void PageReply::send(std::string reply_json) {
  finish(true, std::move(reply_json));
}

void PageReply::fail(std::string error_text) {
  finish(false, std::move(error_text));
}

void PageReply::finish(bool ok, std::string text) {
  // reply_ is empty once an answer has been handed over, so a later send or fail does nothing and
  // the destructor adds no second answer.
  if (!reply_) return;
  auto task = std::make_unique<ReplyTask>(
      ReplyTask{std::move(reply_), std::move(context_), ok, std::move(text)});
  // The reply belongs to the main thread; hand it over wherever we are.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &deliver_reply, task.release(),
                             &drop_reply);
}

WebWindow::WebWindow(WebEngine& engine, WindowDefinition definition, WindowExtras extras,
                     PageCallHandler on_call, std::function<void()> on_destroyed)
    : engine_(engine),
      definition_(std::move(definition)),
      extras_(std::move(extras)),
      on_call_(std::move(on_call)),
      on_destroyed_(std::move(on_destroyed)) {
  content_.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* content = content_.get();
  const std::string handler(kMessageHandlerName);
  // Connected before the handler is registered, so that no message can come in without a receiver.
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(&WebWindow::on_message), this);
  // The null world name means the page's own script world, the one the injected scripts run in as
  // well.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                         nullptr);
  // Only our own pages get the internals object and the plug-ins' scripts, in that order.
  const std::string allow = std::string(kAssetOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  // Scripts go into the top frame only, so a frame inside the page does not get the internals
  // object. The content manager keeps its own reference to each script.
  auto add_script = [&](const std::string& source) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
  };
  add_script(internals_script(definition_.label));
  for (const auto& extra : extras_.page_scripts) add_script(extra);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, definition_.title.c_str());
  gtk_widget_set_name(GTK_WIDGET(window_), definition_.label.c_str());
  if (definition_.transparent) {
    // Needs a compositor to look transparent; without one the corners stay black.
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window_)));
    if (visual) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }
  gtk_window_set_decorated(window_, definition_.decorations);
  gtk_window_set_resizable(window_, definition_.resizable);
  gtk_window_set_skip_taskbar_hint(window_, definition_.skip_taskbar);
  gtk_window_set_keep_above(window_, definition_.always_on_top);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_focus_on_map(window_, definition_.focus);
  const WindowIcon& icon = extras_.icon;
  // The byte count must fit the size exactly, as the pixbuf reads width * 4 bytes for each row: a
  // 32x32 icon needs 4096 bytes. Otherwise the window is left without this icon, with no error.
  // Widening to size_t first keeps the product from overflowing 32 bits.
  if (icon.width > 0 && icon.rgba.size() == std::size_t{icon.width} * icon.height * 4) {
    g_autoptr(GBytes) pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    const int width = static_cast<int>(icon.width);
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, width, static_cast<int>(icon.height), width * 4);
    gtk_window_set_icon(window_, pixbuf);
  }
  // Done while the window is still hidden, because the default size and the initial placement take
  // effect when it is first shown.
  apply_geometry();

  // WebDriver drives only a view built as controlled by automation.
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context(), "user-content-manager",
                   content, "is-controlled-by-automation", engine_.automation(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, definition_.devtools);
  // The view paints an opaque background of its own, which would cover the window's transparency.
  if (definition_.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "close", G_CALLBACK(&WebWindow::on_view_close), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebWindow::on_create), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);

  // Loading starts only after the scripts and signal handlers are in place, so the first document
  // already gets the scripts and its navigation passes on_decide_policy.
  const std::string uri = std::string(kAssetOrigin) + page_path(definition_.url);
  webkit_web_view_load_uri(view_, uri.c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  // The view is shown in either case, so showing the window later is enough to reveal the page. An
  // invisible window still loads it.
  if (definition_.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (definition_.focus) gtk_window_present(window_);
  }
}

WebWindow::~WebWindow() {
  // window_ is null when GTK has already destroyed the window. Otherwise the handlers are
  // disconnected first, so destroying it here does not call on_destroyed_.
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  // Needed even when the window is already gone: the content manager is held separately and its
  // handler still carries this pointer.
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
}

void WebWindow::apply_geometry() {
  const WindowDefinition& d = definition_;
  gtk_window_set_default_size(window_, rounded(d.width), rounded(d.height));
  GdkGeometry hints{};
  int mask = 0;
  // One bound is enough to set the hint. A missing minimum becomes 0 and a missing maximum
  // G_MAXSHORT (32767), in effect no limit: max_width 1200 alone gives 1200 x 32767.
  if (d.min_width || d.min_height) {
    hints.min_width = rounded(d.min_width.value_or(0));
    hints.min_height = rounded(d.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (d.max_width || d.max_height) {
    hints.max_width = d.max_width ? rounded(*d.max_width) : G_MAXSHORT;
    hints.max_height = d.max_height ? rounded(*d.max_height) : G_MAXSHORT;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window_, nullptr, &hints, GdkWindowHints(mask));
  // A position needs both coordinates and then wins over center. With x alone, center decides.
  if (d.x && d.y) {
    gtk_window_move(window_, rounded(*d.x), rounded(*d.y));
  } else if (d.center) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  if (d.maximized) gtk_window_maximize(window_);
  if (d.fullscreen) gtk_window_fullscreen(window_);
}

void WebWindow::evaluate(const std::string& script) {
  // Does nothing once the window is destroyed. The script's result and errors are not reported
  // back.
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Shared, so the call handler can keep it and answer later. If the last owner lets go without
  // answering, the destructor rejects the page's promise.
  auto answer = std::make_shared<PageReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    answer->fail("a page call must be a JSON text");
    return TRUE;
  }
  g_autofree char* text = jsc_value_to_string(value);
  // The address comes from the view at the time of the call, not from the message text; without
  // one it is passed on as empty.
  const char* uri = webkit_web_view_get_uri(window->view_);
  PageCall call{window->definition_.label, uri ? uri : "", text ? text : ""};
  window->on_call_(std::move(call), std::move(answer));
  return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Cleared before the callback, so that code run from it finds null instead of widgets being
  // destroyed, and the destructor will not destroy the window again.
  window->window_ = nullptr;
  window->view_ = nullptr;
  if (window->on_destroyed_) window->on_destroyed_();
}

void WebWindow::on_view_close(WebKitWebView*, gpointer self) {
  // window.close() from the page, or the end of a WebDriver session.
  auto* window = static_cast<WebWindow*>(self);
  if (window->window_) gtk_widget_destroy(GTK_WIDGET(window->window_));
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the decision to WebKit's default. Requests for a new window pass here and end in
  // on_create, which opens none.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // The window shows our page only; other addresses are refused here and opened through
  // the opener by the page itself.
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // The app's own pages and addresses such as "about:blank" go ahead; an https address, or a
  // request without a URI, is ignored.
  if (uri && (WebEngine::is_local_uri(uri) || g_str_has_prefix(uri, "about:"))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // No pop-up windows: links that want a new window go through the opener.
  return nullptr;
}

}  // namespace quorvel::shell::gtk
