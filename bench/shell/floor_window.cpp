// The floor: a minimal WebKitGTK window (400 x 600) showing an almost empty page from a custom
// scheme, with one script-message round trip. Prints {"paint":..,"command":..} (epoch ms).
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "start_probe.h"

namespace {

// An array rather than a pointer, so sizeof gives the length at compile time; that count includes
// the closing NUL, which the serving code subtracts.
constexpr char kPage[] = "<!doctype html><html><body><p>.</p></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  // No destroy function is passed because the stream only borrows kPage, which lives as long as
  // the process.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

gboolean on_ping(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  // The answer has to be created in the JavaScript context of the received value.
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "pong");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  // TRUE tells WebKit that this handler takes care of the reply.
  return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("%s\n", text);
  // Output to a pipe is buffered in blocks, and the window stays open after the report, so without
  // the flush a reader would wait.
  std::fflush(stdout);
  g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string data = std::string(g_get_user_data_dir()) + "/floor";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/floor";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // Registered before the load below, since the page itself comes from this scheme.
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Each handler is connected before its name is registered, so no message can arrive without a
  // receiver.
  g_signal_connect(content, "script-message-with-reply-received::ping", G_CALLBACK(on_ping),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ping", nullptr);
  g_signal_connect(content, "script-message-received::report", G_CALLBACK(on_report), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "report");
  // The ping function returns the promise of the reply, which the probe awaits; the times travel
  // as JSON text because on_report prints a string unchanged.
  const std::string probe = quorvel::bench::start_probe_script(
      "() => window.webkit.messageHandlers.ping.postMessage('ping')",
      "(times) => window.webkit.messageHandlers.report.postMessage(JSON.stringify(times))");
  // Injected at document start so that the ping leaves before the page's body is parsed.
  WebKitUserScript* script =
      webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window is what ends gtk_main below.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
