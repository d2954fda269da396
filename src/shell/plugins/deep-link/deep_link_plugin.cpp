/*
 * Collects the links whose scheme the app owns and passes them to the page. Start-up links come
 * from the program's arguments and later ones through the LinkInbox; both go through
 * links_in_arguments and into held_, which flush empties once the page listens. A new process uses
 * offer_start to pass its links to the running instance, which takes them after
 * receive_handed_over_links has opened the inbox. That call belongs after initialize, which fills
 * schemes_: with no schemes, every handed-over link would be filtered out.
 */
#include "shell/plugins/deep-link/deep_link_plugin.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "shell/app.h"
#include "shell/plugins/args.h"
#include "shell/plugins/deep-link/single_instance.h"

namespace quorvel::shell::plugins::deep_link {
namespace {

constexpr std::chrono::milliseconds kSlowHandOver{3000};

std::string lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, so each char goes in as unsigned
  // char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The kernel ends each argument with a NUL, so "app\0x:1\0" splits into "app" and "x:1", and the
// program itself is then dropped. If the last NUL is missing, `end` is npos and substr simply
// takes the rest.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

class DeepLinkPlugin : public Plugin {
 public:
  explicit DeepLinkPlugin(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  std::string_view name() const override { return "deep-link"; }

  Result<void> initialize(App& app) override {
    schemes_ = configured_schemes(app.context().plugin_config("deep-link"));
    links_ = links_in_arguments(arguments_, schemes_);
    // A copy, because flush empties held_ while links_ must go on answering get_current.
    held_ = links_;
    App* running = &app;
    // After the listen call has answered, so the page knows its listener first.
    app.on_listen([this, running](std::string_view event) {
      if (event == kNewUrlEvent) running->backend().dispatch([this, running] { flush(*running); });
    });
    return {};
  }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    if (call.command == "get_current") {
      // Gives the same start-up links on each call; links handed over later reach the page only
      // through the event.
      responder.resolve(links_.empty() ? Json(nullptr) : Json(links_));
      return true;
    }
    if (call.command == "is_registered") {
      auto protocol = string_arg(call, "protocol");
      if (!protocol) {
        responder.reject(protocol.error());
        return true;
      }
      responder.resolve(is_default_handler(lower(*protocol), app.context().identifier));
      return true;
    }
    if (call.command == "register" || call.command == "unregister") {
      responder.reject("deep-link " + std::string(call.command) +
                       " is not supported: the desktop entry registers the scheme");
      return true;
    }
    return false;
  }

  void open_inbox(App& app) {
    std::string why;
    App* running = &app;
    inbox_ = LinkInbox::open(
        app.context().identifier,
        [this, running](std::vector<std::string> links) { handed_over(*running, links); }, why);
    if (!inbox_)
      std::fprintf(stderr, "[deep-link] later starts are not handed to this instance: %s\n",
                   why.c_str());
  }

 private:
  void handed_over(App& app, const std::vector<std::string>& received) {
    // Anyone on the session bus can call: only links of our schemes go on.
    auto links = links_in_arguments(received, schemes_);
    if (auto window = app.get_window("main")) {
      (void)window->show();
      (void)window->unminimize();
      (void)window->set_focus();
    }
    // The window was brought forward before this check because a start without links is a plain
    // request to come forward.
    if (links.empty()) return;
    held_.insert(held_.end(), links.begin(), links.end());
    flush(app);
  }

  // Sends the held links once the page listens.
  void flush(App& app) {
    // Returning here keeps the links in held_; the next listen to this event or the next hand-over
    // tries again.
    if (held_.empty() || !app.has_listener(kNewUrlEvent)) return;
    Json payload = std::move(held_);
    // A moved-from vector has no promised content, so it is cleared explicitly. Doing so before
    // the emit means that a link is not sent a second time.
    held_.clear();
    (void)app.emit(kNewUrlEvent, payload);
  }

  static bool is_default_handler(const std::string& scheme, const std::string& identifier) {
    const std::string type = "x-scheme-handler/" + scheme;
    g_autoptr(GAppInfo) handler = g_app_info_get_default_for_type(type.c_str(), FALSE);
    if (!handler) return false;
    const char* id = g_app_info_get_id(handler);
    return id && std::string(id).rfind(identifier, 0) == 0;
  }

  std::vector<std::string> arguments_;
  std::vector<std::string> schemes_;
  std::vector<std::string> links_;
  std::vector<std::string> held_;  // not yet sent to the page (main thread only)
  // Declared last and so destroyed first: its callback uses schemes_, held_ and this object, which
  // must still be alive while links can arrive.
  std::unique_ptr<LinkInbox> inbox_;
};

}  // namespace

// Any missing level or wrong kind gives an empty list, under which no argument counts as a link.
// Entries that are not strings are skipped.
std::vector<std::string> configured_schemes(const Json& config) {
  std::vector<std::string> schemes;
  if (!config.is_object()) return schemes;
  auto desktop = config.find("desktop");
  if (desktop == config.end() || !desktop->is_object()) return schemes;
  auto list = desktop->find("schemes");
  if (list == desktop->end() || !list->is_array()) return schemes;
  for (const auto& scheme : *list) {
    if (scheme.is_string()) schemes.push_back(lower(scheme.get<std::string>()));
  }
  return schemes;
}

// Only a copy of the scheme is lowered for the comparison. With the scheme "myapp", the argument
// "MyApp:Open" has its colon at 5, matches as "myapp" and is kept as "MyApp:Open"; "--flag" has no
// colon and ":x" has an empty scheme, so both are passed over.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const auto& argument : arguments) {
    const auto colon = argument.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const std::string scheme = lower(argument.substr(0, colon));
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) continue;
    // The links travel on as D-Bus strings and JSON text, and both require valid UTF-8.
    if (!g_utf8_validate(argument.data(), static_cast<gssize>(argument.size()), nullptr)) {
      std::fprintf(stderr, "[deep-link] ignored an argument that is not UTF-8 text\n");
      continue;
    }
    links.push_back(argument);
  }
  return links;
}

std::unique_ptr<Plugin> create(std::vector<std::string> arguments) {
  return std::make_unique<DeepLinkPlugin>(std::move(arguments));
}

std::unique_ptr<Plugin> create() {
  return create(own_arguments());
}

// Filters with the same functions as the plug-in, so both processes agree on what a link is. The
// empty result carries the default outcome, no_instance.
HandOverResult offer_start(const AppContext& context, const std::vector<std::string>& arguments,
                           bool without_links) {
  const auto links =
      links_in_arguments(arguments, configured_schemes(context.plugin_config("deep-link")));
  if (links.empty() && !without_links) return {};
  return hand_over(context.identifier, links, kSlowHandOver, [] {
    std::fprintf(stderr,
                 "[deep-link] the running instance has not taken this start yet; waiting for it\n");
  });
}

void receive_handed_over_links(App& app) {
  if (auto* plugin = app.plugin_as<DeepLinkPlugin>("deep-link")) plugin->open_inbox(app);
}

}  // namespace quorvel::shell::plugins::deep_link
