// The floor of the shell benchmark: a bare WebKitGTK window (400 x 600) with the page served
// through the same scheme as the app's, the same internals object in the page, and every
// command answered at once with null by a raw script-message handler. What the app costs
// beyond this is our shell.
//
//   bare_window --page app        the app's built page, from the asset table
//   bare_window --page minimal    a page with one paragraph that sends one command
//   bare_window --page DIR        files of a folder (the page-logic bundle)
// With QUORVEL_BENCH_IPC set the page also runs the call loops: raw script messages, and
// the internals object's invoke answered here (the page side of our bridge alone).
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "call_clock.h"
#include "config/generate_context.h"
#include "page_scripts.h"
#include "shell/gtk/gtk_start.h"
#include "shell/gtk/internals_script.h"
#include "shell/gtk/web_engine.h"

namespace {

namespace gtk = quorvel::shell::gtk;
namespace bench = quorvel::bench;
namespace fs = std::filesystem;

constexpr char kMinimalPage[] =
    "<!doctype html><html><body><p>.</p>"
    "<script>window.__QUORVEL_INTERNALS__.invoke('hello');</script></body></html>";

bench::CallClock call_clock;

void reply_text(WebKitScriptMessageReply* reply, JSCValue* value, const std::string& text) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  char* text = jsc_value_to_string(value);
  nlohmann::json call = nlohmann::json::parse(text ? text : "", nullptr, false);
  g_free(text);
  const std::string name = call.is_object() ? call.value("cmd", "") : "";
  if (name == "bench_noop") call_clock.arrived("bare_noop");
  if (name == "bench_report") {
    bench::CallClock::print({{"kind", "start"}, {"times", call["args"]}});
  } else if (name == "bench_ipc_done") {
    call_clock.print_round_trips();
  } else if (name == "bench_results") {
    bench::CallClock::print({{"kind", "results"}, {"results", call["args"]}});
  }
  nlohmann::json answer = {{"type", "reply"}, {"payload", nullptr}};
  answer["callback"] = call.is_object() ? call.value("callback", 0) : 0;
  reply_text(reply, value, answer.dump());
  return TRUE;
}

gboolean on_ping(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  call_clock.arrived("raw");
  reply_text(reply, value, "pong");
  return TRUE;
}

std::string content_type(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".json") return "application/json";
  return "application/octet-stream";
}

gtk::AssetSource asset_source(const std::string& page) {
  if (page == "minimal") {
    return [](std::string_view) { return gtk::ServedAsset{kMinimalPage, "text/html"}; };
  }
  if (page == "app") {
    const quorvel::shell::AssetTable* assets = quorvel::config::generate_context().assets;
    return [assets](std::string_view path) {
      gtk::ServedAsset served{"", "text/plain"};
      auto asset = assets->load(path);
      if (!asset) return served;
      served.bytes.assign(asset->bytes.begin(), asset->bytes.end());
      served.content_type = asset->content_type;
      return served;
    };
  }
  const fs::path root(page);
  return [root](std::string_view path) {
    fs::path file = root / fs::path(std::string(path)).relative_path();
    if (path == "/" || path.empty()) file = root / "index.html";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return gtk::ServedAsset{bytes.str(), content_type(file)};
  };
}

}  // namespace

int main(int argc, char** argv) {
  // The engine paints as the app's does (see painting_mode.h).
  if (!gtk::open_display()) {
    std::fprintf(stderr, "bare_window: failed to open display\n");
    return 1;
  }
  std::string page = "minimal";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--page") page = argv[i + 1];
  }

  gtk::EngineOptions options;
  options.data_dir = fs::path(g_get_user_data_dir()) / "bare-window";
  options.cache_dir = fs::path(g_get_user_cache_dir()) / "bare-window";
  gtk::WebEngine engine(options, asset_source(page));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::quorvel", G_CALLBACK(on_call),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvel",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ping", G_CALLBACK(on_ping),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ping", nullptr);
  auto add_script = [&](const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  add_script(gtk::internals_script("main"));
  add_script(bench::start_probe_script());
  if (std::getenv("QUORVEL_BENCH_IPC")) {
    add_script(
        bench::ipc_loop_script(bench::kIpcWarmup + bench::kIpcCalls, R"(["raw", "bench_noop"])"));
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context(),
                                            "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  const std::string uri = std::string(gtk::kAssetOrigin) + "/";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(content);
  return 0;
}
