/*
 * Builds the WebKit context that the app's views share and answers its requests for the asset
 * scheme. Each request goes through the static callback to the AssetSource given at construction,
 * and the bytes return as a response with headers. With automation on, a starting WebDriver
 * session is told the app's name and version and is then handed the view from set_automation_view.
 * The callbacks get the engine as a raw pointer, so it must outlive the context's use of them.
 */
#include "shell/gtk/web_engine.h"

#include <libsoup/soup.h>

#include <cstdio>

namespace quorvel::shell::gtk {

WebEngine::WebEngine(const EngineOptions& options, AssetSource assets)
    : assets_(std::move(assets)),
      automation_(options.automation),
      automation_name_(options.automation_name),
      automation_version_(options.automation_version) {
  const std::string data = options.data_dir.string();
  const std::string cache = options.cache_dir.string();
  // Without a data folder nothing is kept on disk and cache_dir is ignored. A null cache value
  // does not end the argument list early: only a null in a property name's place does.
  data_manager_.reset(data.empty()
                          ? webkit_website_data_manager_new_ephemeral()
                          : webkit_website_data_manager_new(
                                "base-data-directory", data.c_str(), "base-cache-directory",
                                cache.empty() ? nullptr : cache.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
  WebKitWebContext* context = context_.get();
  const std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &WebEngine::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: localStorage and module scripts behave as on https; CORS-enabled: modules load.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&WebEngine::on_automation_started),
                     this);
  }
}

WebEngine::~WebEngine() = default;

bool WebEngine::is_local_uri(std::string_view uri) {
  const std::string prefix = std::string(kAssetOrigin) + "/";
  return uri.substr(0, prefix.size()) == prefix;
}

void WebEngine::serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* engine = static_cast<WebEngine*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  ServedAsset asset = engine->assets_(path ? path : "/");
  // g_bytes_new copies the data, so the stream stays readable after the local asset is gone.
  g_autoptr(GBytes) bytes = g_bytes_new(asset.bytes.data(), asset.bytes.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  // Module scripts are checked against the header's type, not only the response's. The
  // response takes the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

void WebEngine::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self) {
  auto* engine = static_cast<WebEngine*>(self);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, engine->automation_name_.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that cannot be read stay 0: "2.1" gives 2.1.0, "2.1.3-beta" gives 2.1.3, and an empty
  // text gives 0.0.0.
  std::sscanf(engine->automation_version_.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major),
                                      static_cast<guint64>(minor), static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&WebEngine::on_create_web_view), self);
}

WebKitWebView* WebEngine::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  auto* engine = static_cast<WebEngine*>(self);
  // Until set_automation_view has been called, a session gets no view.
  return engine->automation_view_ ? engine->automation_view_() : nullptr;
}

}  // namespace quorvel::shell::gtk
