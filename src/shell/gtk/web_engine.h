// The web engine of the app: one WebKit web context with our asset scheme, persistent web
// data under the roaming folder, and (for whole-app tests only) WebDriver automation.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/gtk/gobject_ptr.h"

namespace quorvel::shell::gtk {

// The scheme our pages are served on. Not "quorvel": that one is the deep-link scheme.
inline constexpr std::string_view kAssetScheme = "quorvel-app";
inline constexpr std::string_view kAssetOrigin = "quorvel-app://localhost";

struct ServedAsset {
  std::string bytes;
  std::string content_type;
};

// Answers a request path ("/index.html", "/_app/...") with the bytes to serve.
using AssetSource = std::function<ServedAsset(std::string_view path)>;

struct EngineOptions {
  std::filesystem::path data_dir;   // localStorage, IndexedDB, cookies; empty: this run only
  std::filesystem::path cache_dir;  // disposable caches; empty: WebKit's default folder
  bool automation = false;          // let WebKitWebDriver drive the app (tests only)
  std::string automation_name;      // application name the WebDriver client asks for
  std::string automation_version;
};

class WebEngine {
 public:
  WebEngine(const EngineOptions& options, AssetSource assets);
  ~WebEngine();
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  WebKitWebContext* context() const { return context_.get(); }
  bool automation() const { return automation_; }

  // The view a WebDriver session drives; set once the main window exists.
  void set_automation_view(std::function<WebKitWebView*()> view) {
    automation_view_ = std::move(view);
  }

  // True for a page URI our shell serves (the asset scheme).
  static bool is_local_uri(std::string_view uri);

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

  AssetSource assets_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> context_;
  bool automation_ = false;
  std::string automation_name_;
  std::string automation_version_;
  std::function<WebKitWebView*()> automation_view_;
};

}  // namespace quorvel::shell::gtk
