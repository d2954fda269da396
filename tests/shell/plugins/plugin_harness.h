// A headless app with the given plug-ins, every plug-in command granted to local pages, and a
// throw-away XDG home; calls go through the real bridge (permission check included).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/bridge.h"
#include "shell/builder.h"
#include "shell/headless/headless_backend.h"

namespace quorvel::shell::testing {

// Create this before the harness, so that it is destroyed after it: the app finds its folders
// through these variables and the store still writes while the app ends. The variables stay set
// afterwards, so a test that needs a home makes its own.
class TempHome {
 public:
  TempHome() {
    // Not const, because mkdtemp writes the chosen name into the string's own buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-plugins-XXXXXX");
    root_ = ::mkdtemp(pattern.data());
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  ~TempHome() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }
  // The last part has to equal the identifier set in test_context, or tests would look in a folder
  // the app does not use.
  std::filesystem::path data() const { return root_ / "data" / "app.quorvel.desktop"; }
  std::filesystem::path config() const { return root_ / "config"; }

 private:
  std::filesystem::path root_;
};

inline CommandGrant local_grant() {
  CommandGrant grant;
  grant.origin = OriginPattern{true, {}};
  grant.windows = {"*", "main"};
  return grant;
}

// Takes full keys such as plugin:store|load and gives each a single local grant; a key listed
// twice still ends with one.
inline AppContext test_context(const std::vector<std::string>& granted_keys) {
  AppContext context;
  context.product_name = "Quorvel";
  context.version = "0.6.15";
  context.identifier = "app.quorvel.desktop";
  context.plugins = Json{{"deep-link", {{"desktop", {{"schemes", {"quorvel"}}}}}}};
  for (const auto& key : granted_keys) context.permissions.granted[key] = {local_grant()};
  ScopeValues opener;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    opener.allow.push_back(Json{{"url", pattern}});
  }
  context.permissions.global_scopes["opener"] = opener;
  return context;
}

// A default Answer is a failure with a null value and no text, which is what a call without a
// reply returns.
struct Answer {
  bool ok = false;
  Json value;
  std::string error;
};

class PluginHarness {
 public:
  PluginHarness(std::vector<std::unique_ptr<Plugin>> plugins,
                const std::vector<std::string>& granted_keys) {
    Builder builder;
    for (auto& plugin : plugins) builder.plugin(std::move(plugin));
    auto backend = std::make_unique<headless::HeadlessBackend>();
    // Taken before the unique_ptr is moved into build, since the tests still need the backend to
    // pump its loop.
    backend_ = backend.get();
    auto built = std::move(builder).build(test_context(granted_keys), std::move(backend));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    if (built) app_ = std::move(*built);
  }

  App& app() { return *app_; }
  headless::HeadlessBackend& backend() { return *backend_; }

  // A call as the page's text reaches the bridge, {"cmd", "args", ids}; a text the bridge
  // refuses answers its error as the backend's failure would.
  Answer page_call(const std::string& command, const std::string& args_text) {
    // The command is quoted and escaped by dump, but args_text goes in verbatim, so a test can
    // send text that is malformed or nested too deeply.
    auto message = parse_page_text("{\"cmd\": " + Json(command).dump() +
                                   ", \"args\": " + args_text + ", \"callback\": 1, \"error\": 2}");
    if (!message) return Answer{false, nullptr, message.error()};
    std::optional<Json> reply;
    app_->handle_page_message(*message, Caller{"main", "main", PageOrigin::app_local()},
                              [&](Json r) { reply = std::move(r); });
    // The reply may come at once or later from a worker; pumping the loop lets the later kind
    // arrive.
    backend_->pump_until([&] { return reply.has_value(); }, 2000);
    EXPECT_TRUE(reply.has_value()) << command << " got no answer";
    if (!reply) return {};
    // The message named 1 for success and 2 for failure, and the reply carries the chosen id under
    // callback.
    const bool ok = (*reply)["callback"] == 1;
    return ok ? Answer{true, (*reply)["payload"], {}}
              : Answer{false, nullptr, (*reply)["payload"].get<std::string>()};
  }

  // `patience`: how long the answer may take at most (a worker may wait on a system service).
  Answer call(const std::string& command, Json args = Json::object(), int patience_ms = 2000) {
    // Built directly from a Json value, so the nesting limit of the bridge's text parser does not
    // apply here.
    Invocation invocation;
    invocation.command = command;
    invocation.args = std::move(args);
    std::optional<Reply> reply;
    app_->invoke(std::move(invocation), [&](Reply r) { reply = std::move(r); });
    backend_->pump_until([&] { return reply.has_value(); }, patience_ms);
    EXPECT_TRUE(reply.has_value()) << command << " got no answer";
    if (!reply) return {};
    return Answer{reply->ok, reply->value, reply->error};
  }

 private:
  headless::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
};

}  // namespace quorvel::shell::testing
