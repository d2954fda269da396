// One top-level GTK window holding one web view that shows a page of our asset scheme,
// with the internals object injected and page calls answered through script messages.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web_engine.h"

namespace quorvel::shell::gtk {

// What a window gets besides its definition.
struct WindowExtras {
  // Scripts run at document start after the internals object (plug-ins' page scripts).
  std::vector<std::string> page_scripts;
  // Window icon: width*height*4 bytes of RGBA, rows from the top. Empty: no icon.
  WindowIcon icon;
};

struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>;

// Answers one posted page message exactly once: with a reply text (send) or by rejecting the
// page's postMessage promise (fail). Callable from any thread; the answer is handed to the page
// on the main thread. Dropped unanswered, it fails, so the page's promise always settles.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  void send(std::string reply_json);
  void fail(std::string error_text);

 private:
  void finish(bool ok, std::string text);
  ScriptReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
};

struct PageCall {
  std::string window_label;
  std::string page_uri;  // the URI of the page that made the call
  std::string message;   // the posted text
};

using PageCallHandler = std::function<void(PageCall, std::shared_ptr<PageReply>)>;

// The request path a window's page URL loads: "index.html" -> "/", "a.html" -> "/a.html".
std::string page_path(std::string_view url);

class WebWindow {
 public:
  // Shows the definition's page ("index.html" at "/", see page_path) with the definition's
  // geometry and looks.
  WebWindow(WebEngine& engine, WindowDefinition definition, WindowExtras extras,
            PageCallHandler on_call, std::function<void()> on_destroyed);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return definition_.label; }
  const WindowDefinition& definition() const { return definition_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Runs a script in the page (main thread only).
  void evaluate(const std::string& script);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

  void apply_geometry();

  WebEngine& engine_;
  WindowDefinition definition_;
  WindowExtras extras_;
  PageCallHandler on_call_;
  std::function<void()> on_destroyed_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace quorvel::shell::gtk
