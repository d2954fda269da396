/*
 * Opens URLs and paths with the system's default handler and reveals files in a file manager over
 * D-Bus. Page clicks reach it through the injected script, which invokes open_url. Opening settles
 * the responder before handle returns, while revealing moves the responder into a callback that
 * answers later. ShowItems carries that request through two GLib callbacks, first the bus
 * connection and then the method reply, and falls back to the parent folder on failure.
 */
#include "shell/plugins/opener/opener_plugin.h"

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "shell/app.h"
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins::opener {
namespace {

namespace fs = std::filesystem;

// The listener acts in the bubbling phase, so a page handler that already called preventDefault
// keeps control of its link. It takes left clicks on links with target "_blank" or with Ctrl or
// Shift held. The default action is cancelled only after the protocol test, so a Ctrl click on a
// "file:" link is left to the web view.
constexpr std::string_view kLinkScript = R"JS((() => {
  const internals = window.__QUORVEL_INTERNALS__;
  if (!internals) return;
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    internals.invoke('plugin:opener|open_url', { url: url.href }).catch((error) => console.error(error));
  });
})();
)JS";

// Milliseconds for the ShowItems method call alone; connecting to the session bus comes before
// this limit starts.
constexpr int kFileManagerWaitMs = 2000;

// org.freedesktop.FileManager1.ShowItems without waiting on the main loop: `done` runs there
// later, with true when a file manager answered within kFileManagerWaitMs.
class ShowItems {
 public:
  using Done = std::function<void(bool shown)>;

  // Ownership passes to GLib as a raw pointer through release(), and on_bus wraps it again, so the
  // object outlives this function without a separate owner.
  static void start(std::vector<std::string> uris, Done done) {
    std::unique_ptr<ShowItems> call(new ShowItems(std::move(uris), std::move(done)));
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &ShowItems::on_bus, call.release());
  }

 private:
  ShowItems(std::vector<std::string> uris, Done done)
      : uris_(std::move(uris)), done_(std::move(done)) {}

  // Each callback takes the call back from GLib; it goes when `done` has run.
  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ShowItems> call(static_cast<ShowItems*>(data));
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
    // Without a session bus the caller still hears back, with false, and the object is freed on
    // return.
    if (!bus) return call->done_(false);
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : call->uris_) g_variant_builder_add(&items, "s", uri.c_str());
    // The object is released a second time here, for on_reply to reclaim. The URIs were already
    // copied into the builder.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kFileManagerWaitMs, nullptr, &ShowItems::on_reply, call.release());
  }

  static void on_reply(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ShowItems> call(static_cast<ShowItems*>(data));
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    // A null reply covers a D-Bus error, an absent file manager and a timeout alike, and each
    // leads to the caller's fallback.
    call->done_(reply != nullptr);
  }

  std::vector<std::string> uris_;
  Done done_;
};

std::string file_uri(const fs::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  return uri;
}

class OpenerPlugin : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  std::string page_script() const override { return link_script(); }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    Result<void> done;
    if (call.command == "open_url") {
      done = open_url(app, call);
    } else if (call.command == "open_path") {
      done = open_path(app, call);
    } else if (call.command == "reveal_item_in_dir") {
      done = reveal(app, call, responder);
    } else {
      return false;
    }
    // Errors that reveal returns before it takes the responder are settled here. After it has
    // moved the responder away, answered() must hold, or the success value it returned would be
    // sent ahead of the file manager's answer.
    if (!responder.answered()) responder.settle(done);
    return true;
  }

 private:
  static Result<void> open_url(App& app, const PluginCall& call) {
    ASSIGN_OR_RETURN(auto url, string_arg(call, "url"));
    // A call without a global scope is refused outright, so a missing scope never means
    // "everything is allowed".
    if (!call.acl.global_scope || !url_allowed_by_scope(*call.acl.global_scope, url)) {
      return make_error("not allowed to open url " + url);
    }
    return app.backend().open_with_system(url);
  }

  static Result<void> open_path(App& app, const PluginCall& call) {
    ASSIGN_OR_RETURN(auto path, string_arg(call, "path"));
    std::error_code ec;
    // The error_code overload keeps exists() from throwing, for instance on a folder that can't be
    // read. A relative path gets the same message as a missing one.
    if (!fs::path(path).is_absolute() || !fs::exists(path, ec)) {
      return make_error("failed to open path " + path + ": no such file or folder");
    }
    return app.backend().open_with_system(path);
  }

  // Answers later, once the file manager answered or the parent folder was handed over.
  static Result<void> reveal(App& app, const PluginCall& call, Responder& responder) {
    std::vector<std::string> paths;
    // "paths" wins when both arguments are given; a null list falls through to the single "path".
    if (const Json& list = arg(call, "paths"); !list.is_null()) {
      if (!list.is_array())
        return make_error(invalid_args("paths", call.command, "expected a list"));
      for (const auto& item : list) {
        if (!item.is_string())
          return make_error(invalid_args("paths", call.command, "expected texts"));
        paths.push_back(item.get<std::string>());
      }
    } else {
      ASSIGN_OR_RETURN(auto path, string_arg(call, "path"));
      paths.push_back(path);
    }
    if (paths.empty()) return make_error(invalid_args("paths", call.command, "the list is empty"));
    std::vector<std::string> uris;
    // Every path is checked before the responder is moved, so one bad entry fails the whole call
    // and nothing is shown.
    for (const auto& path : paths) {
      std::error_code ec;
      if (path.empty()) return make_error("failed to reveal: the path is empty");
      if (!fs::path(path).is_absolute()) {
        return make_error("failed to reveal " + path + ": the path is not absolute");
      }
      if (!fs::exists(path, ec)) {
        return make_error("failed to reveal " + path + ": no such file or folder");
      }
      uris.push_back(file_uri(path));
    }
    // std::function needs a copyable callable, hence the shared pointer around the moved
    // responder. From here on, errors must go through `reply`.
    auto reply = std::make_shared<Responder>(std::move(responder));
    // The fallback opens the folder that holds the first item: "/a/b/../c" normalizes to "/a/c"
    // and gives "/a", and "/a/b/" also gives "/a" once the trailing slash is dropped.
    fs::path first = fs::path(paths.front()).lexically_normal();
    if (!first.has_filename()) first = first.parent_path();  // "/a/b/" names b
    const std::string parent = first.parent_path().string();
    // The app is captured by reference and must still exist when the callback runs on the main
    // loop.
    ShowItems::start(std::move(uris), [&app, reply, parent](bool shown) {
      if (shown) return reply->resolve(nullptr);
      reply->settle(app.backend().open_with_system(parent));
    });
    return {};
  }
};

}  // namespace

std::string link_script() {
  return std::string(kLinkScript);
}

std::unique_ptr<Plugin> create() {
  return std::make_unique<OpenerPlugin>();
}

}  // namespace quorvel::shell::plugins::opener
