/*
 * Drives the updater the way a page does: commands go through App::invoke, replies arrive while
 * the headless backend is pumped, and progress comes as channel messages. A check answers with a
 * resource number, which the download and install commands take and the resources plug-in closes.
 * The fixture's tests grant their own permissions and point installation at a scratch file. The
 * last two tests use the application's real context instead, to check its updater settings and
 * command grants.
 */
#include "shell/plugins/updater/updater_plugin.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "config/generate_context.h"
#include "release_fixture.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "shell/headless/headless_backend.h"
#include "shell/plugins/resources/resources_plugin.h"
#include "shell/plugins/updater/http_fetch.h"
#include "shell/plugins/updater/minisign.h"

namespace quorvel::shell::plugins::updater {
namespace {

namespace fs = std::filesystem;
using headless::HeadlessBackend;
using testing::kInstalled;

// An arbitrary channel number; tests pass it in "onEvent", and channel_messages() picks out the
// messages that carry it.
constexpr std::uint32_t kChannel = 7;

// app_ belongs to this class and the server to its base, so the app is destroyed first and the
// server outlives any request it still has running.
class UpdaterPluginTest : public testing::ReleaseFixture {
 protected:
  void publish(const std::string& version, const std::string& package_path = "/quorvel-0.7.0") {
    // The signature is made from the untouched package file. Another package_path changes just the
    // address in the feed, so a test can serve different bytes under a valid signature.
    publish_feed(version, signer_.sign(package_path_, false), "Faster start", package_path);
  }

  void start(Json updater_config) {
    AppContext context;
    context.product_name = "Quorvel";
    context.version = "0.6.15";
    context.identifier = "app.quorvel.desktop";
    context.plugins = Json{{"updater", std::move(updater_config)}};
    // This context is built by hand, so the commands the tests call are granted here; without a
    // grant the app refuses a command before it reaches the plug-in.
    for (const char* key :
         {"plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
          "plugin:updater|download_and_install", "plugin:resources|close"}) {
      context.permissions.granted[key] = {
          CommandGrant{OriginPattern{true, {}}, {"*", "main"}, {}, {}}};
    }
    auto backend = std::make_unique<HeadlessBackend>();
    // The app takes ownership of the backend when it is built. This plain pointer is kept for
    // pumping and reading messages, and is valid only while app_ lives.
    backend_ = backend.get();
    Builder builder;
    builder.plugin(resources::create());
    // The options send the installation to target_ and fix the platform to the one named in the
    // feed, whatever CPU runs the test.
    builder.plugin(create(UpdaterTestOptions{true, target_, "linux-x86_64"}));
    auto built = std::move(builder).build(std::move(context), std::move(backend));
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = std::move(*built);
  }

  void start() {
    start(Json{{"endpoints", {server_.url("/latest.json")}},
               {"pubkey", signer_.public_key_setting()}});
  }

  // Makes an asynchronous command look synchronous by pumping the backend until the reply callback
  // has run. A command that never answers fails the expectation and gives "no answer", so the
  // caller can carry on.
  Reply call(const std::string& command, Json args) {
    std::optional<Reply> reply;
    Invocation invocation{command, std::move(args), std::nullopt, Caller{}};
    app_->invoke(std::move(invocation), [&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(backend_->pump_until([&] { return reply.has_value(); }, 20'000)) << command;
    return reply.value_or(Reply::failure("no answer"));
  }

  // The messages of the test channel, in index order.
  std::vector<Json> channel_messages() const {
    std::vector<Json> out;
    for (const auto& m : backend_->page_messages()) {
      // The defaults make messages without a type or id fall through instead of throwing.
      if (m.message.value("type", "") == "channel" && m.message.value("id", 0u) == kChannel) {
        // The index of each message must equal the number collected before it: 0, then 1 and so
        // on. A lost, repeated or reordered message shows up here.
        EXPECT_EQ(m.message["index"].get<std::size_t>(), out.size());
        out.push_back(m.message["message"]);
      }
    }
    return out;
  }

  std::uint64_t check_rid() {
    auto found = call("plugin:updater|check", Json::object());
    // EXPECT is used because the ASSERT macros return without a value, which a function that
    // returns the number cannot do.
    EXPECT_TRUE(found.ok) << found.error;
    EXPECT_TRUE(found.value.is_object()) << found.value.dump();
    return found.value.value("rid", std::uint64_t{0});
  }

  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
};

TEST_F(UpdaterPluginTest, CheckAnswersTheUpdateRecord) {
  publish("0.7.0");
  start();
  auto found = call("plugin:updater|check", Json::object());
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.value["version"], "0.7.0");
  EXPECT_EQ(found.value["currentVersion"], "0.6.15");
  EXPECT_EQ(found.value["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(found.value["body"], "Faster start");
  // The record carries the feed itself beside the fields drawn from it.
  EXPECT_EQ(found.value["rawJson"]["version"], "0.7.0");
  EXPECT_TRUE(found.value["rid"].is_number_unsigned());
}

TEST_F(UpdaterPluginTest, CheckAnswersNullWhenCurrent) {
  // The feed offers the version already installed; the command must succeed with null, not fail.
  publish("0.6.15");
  start();
  auto found = call("plugin:updater|check", Json::object());
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_TRUE(found.value.is_null());
}

TEST_F(UpdaterPluginTest, DownloadAndInstallStreamsProgressAndReplacesTheProgram) {
  publish("0.7.0");
  start();
  const auto rid = check_rid();
  // A page's channel travels as an object with the key "__channel__", here {"__channel__": 7}.
  auto done = call("plugin:updater|download_and_install",
                   Json{{"rid", rid}, {"onEvent", {{"__channel__", kChannel}}}});
  ASSERT_TRUE(done.ok) << done.error;
  EXPECT_TRUE(done.value.is_null());
  EXPECT_EQ(testing::read_file(target_), package_);

  auto events = channel_messages();
  ASSERT_GE(events.size(), 3u);
  // The announced length is the package's 300019 bytes, taken from the Content-Length that the
  // server sends.
  EXPECT_EQ(events.front(),
            (Json{{"event", "Started"}, {"data", {{"contentLength", package_.size()}}}}));
  // The whole object is compared, so "Finished" must carry no "data".
  EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
  std::size_t total = 0;
  // Between the first and last events there may be just progress, and its pieces must add up to
  // the package size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i]["event"], "Progress") << events[i].dump();
    total += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, package_.size());

  // The handle is released once, then it is gone.
  EXPECT_TRUE(call("plugin:resources|close", Json{{"rid", rid}}).ok);
  auto again = call("plugin:resources|close", Json{{"rid", rid}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.error, "resource " + std::to_string(rid) + " not found");
  // The updater finds updates by the same number, so closing the resource also makes the update
  // impossible to install.
  auto closed = call("plugin:updater|download_and_install", Json{{"rid", rid}});
  EXPECT_EQ(closed.error, "resource " + std::to_string(rid) + " not found");
}

TEST_F(UpdaterPluginTest, TamperedPackageIsRefusedAndNothingReplaced) {
  publish("0.7.0", "/tampered");
  std::string tampered = package_;
  // One flipped bit turns a 'p' into '0'. The length still matches, so nothing but the signature
  // can reveal the change.
  tampered[1234] ^= 0x40;
  server_.set("/tampered", {200, tampered, true});
  start();
  auto done = call("plugin:updater|download_and_install",
                   Json{{"rid", check_rid()}, {"onEvent", {{"__channel__", kChannel}}}});
  ASSERT_FALSE(done.ok);
  EXPECT_EQ(done.error,
            "update signature verification failed: signature does not match the package");
  EXPECT_EQ(testing::read_file(target_), kInstalled);
  // Just the old program may be in the folder; a rejected download left beside it would make the
  // count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(target_.parent_path()), fs::directory_iterator()),
            1);
}

TEST_F(UpdaterPluginTest, DownloadThenInstall) {
  publish("0.7.0");
  start();
  const auto rid = check_rid();
  // The number is valid but holds no package yet, which is a different error from an unknown
  // number.
  auto early = call("plugin:updater|install", Json{{"rid", rid}});
  EXPECT_EQ(early.error, "update has not been downloaded yet");

  auto downloaded =
      call("plugin:updater|download", Json{{"rid", rid}, {"onEvent", {{"__channel__", kChannel}}}});
  ASSERT_TRUE(downloaded.ok) << downloaded.error;
  EXPECT_EQ(testing::read_file(target_), kInstalled) << "download alone installs nothing";
  EXPECT_EQ(channel_messages().back(), (Json{{"event", "Finished"}}));

  // Installs the package that the earlier download stored under this number; the two commands
  // share nothing else.
  auto installed = call("plugin:updater|install", Json{{"rid", rid}});
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(testing::read_file(target_), package_);
}

TEST_F(UpdaterPluginTest, BadArgumentsAreRefused) {
  publish("0.7.0");
  start();
  struct Case {
    const char* command;
    Json args;
    std::string error_start;
  };
  // A number of the wrong type, such as the text "1", is an argument error, while 99 is well
  // formed and fails at the lookup. The rows give the start of the message, as the rest may vary.
  const Case cases[] = {
      {"plugin:updater|download_and_install", Json::object(),
       "invalid args `rid` for command `download_and_install`"},
      {"plugin:updater|download_and_install", Json{{"rid", "1"}}, "invalid args `rid`"},
      {"plugin:updater|download_and_install", Json{{"rid", 99u}}, "resource 99 not found"},
      {"plugin:updater|install", Json{{"rid", 99u}}, "resource 99 not found"},
      {"plugin:updater|check", Json{{"timeout", -5}}, "invalid args `timeout` for command `check`"},
      {"plugin:updater|check", Json{{"timeout", "soon"}}, "invalid args `timeout`"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, c.args);
    ASSERT_FALSE(reply.ok) << c.command << " " << c.args.dump();
    EXPECT_TRUE(reply.error.starts_with(c.error_start)) << reply.error;
  }
  // With a valid update the channel is the one bad argument left, and it must be refused before
  // the program is touched.
  const auto rid = check_rid();
  auto bad_channel =
      call("plugin:updater|download_and_install", Json{{"rid", rid}, {"onEvent", "x"}});
  EXPECT_TRUE(bad_channel.error.starts_with("invalid args `onEvent`")) << bad_channel.error;
  EXPECT_EQ(testing::read_file(target_), kInstalled);
}

TEST_F(UpdaterPluginTest, MissingConfigurationIsReportedByCheck) {
  // Starting without updater settings succeeds; the gap is reported once a check is made.
  start(Json::object());
  auto found = call("plugin:updater|check", Json::object());
  ASSERT_FALSE(found.ok);
  EXPECT_EQ(found.error, "updater endpoints are not configured");
}

TEST_F(UpdaterPluginTest, ClosingTheAppStopsARunningCheck) {
  // A listener that never accepts: the request waits for an answer that does not come.
  int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/latest.json";

  start(Json{{"endpoints", {url}}, {"pubkey", signer_.public_key_setting()}});
  bool answered = false;
  // Invoked directly because call() would pump until an answer came, and none will.
  app_->invoke(Invocation{"plugin:updater|check", Json::object(), std::nullopt, Caller{}},
               [&](Reply) { answered = true; });
  // The request is in flight once its connection arrives.
  const int peer = ::accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(peer, 0);
  // Gives a reply that was wrongly queued the chance to arrive before the check below.
  backend_->pump();
  EXPECT_FALSE(answered) << "the check is still waiting";
  // Closing waits for the worker; a transfer that did not stop would keep it (and this test)
  // waiting, or keep the connection open after it.
  app_.reset();
  char buffer[4096];
  ssize_t n;
  // First reads away the request bytes already sent. After that, 0 means the other side closed the
  // connection, while -1 means it is still open or failed. MSG_DONTWAIT makes an open connection
  // fail the test instead of hanging it.
  while ((n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
  }
  EXPECT_EQ(n, 0) << "the stopped check closed its connection";
  ::close(peer);
  ::close(silent);
}

TEST(UpdaterConfigurationTest, ApplicationContextNamesAnHttpsFeedAndAMinisignKey) {
  // The asset table can stay empty, as just the plug-in configuration is read from the context.
  const AssetTable no_assets({}, {});
  const auto context = config::build_context(no_assets);
  const Json& updater = context.plugin_config("updater");
  ASSERT_TRUE(updater.is_object());
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  const std::string endpoint = updater["endpoints"][0];
  EXPECT_TRUE(endpoint.ends_with("/storage/v1/object/public/quorvel-updates/latest.json"));
  // Default fetch options are used, without the exception for local plain HTTP, so the configured
  // address must pass the rules for normal use.
  EXPECT_TRUE(check_fetch_url(endpoint, FetchOptions{}).ok()) << endpoint;
  const std::string pubkey = updater["pubkey"];
  // The setting is the base64 form of the whole two-line key file: 113 bytes fill 38 groups of
  // four characters, which makes 152.
  EXPECT_EQ(pubkey.size(), 152u);
  auto key = decode_public_key_setting(pubkey);
  EXPECT_TRUE(key.ok()) << key.error();
}

TEST(UpdaterConfigurationTest, PageReachesTheGrantedUpdaterCommands) {
  const AssetTable no_assets({}, {});
  auto backend = std::make_unique<HeadlessBackend>();
  auto* headless = backend.get();
  Builder builder;
  builder.plugin(resources::create());
  // Created without test options, so the plug-in runs as the application would have it. No command
  // here gets as far as a download, because update 99 does not exist.
  builder.plugin(create());
  auto app = std::move(builder).build(config::build_context(no_assets), std::move(backend));
  ASSERT_TRUE(app.ok()) << app.error();

  auto call = [&](const std::string& command) {
    std::optional<Reply> reply;
    (*app)->invoke(Invocation{command, Json{{"rid", 99u}}, std::nullopt, Caller{}},
                   [&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(headless->pump_until([&] { return reply.has_value(); }, 5000)) << command;
    return reply.value_or(Reply::failure("no answer"));
  };
  // Granted commands reach the plug-in, which knows no update 99.
  for (const char* command : {"plugin:updater|download", "plugin:updater|install",
                              "plugin:updater|download_and_install"}) {
    EXPECT_EQ(call(command).error, "resource 99 not found") << command;
  }
  // An unknown command has no grant, so the refusal comes from the access check and not from the
  // plug-in.
  EXPECT_EQ(call("plugin:updater|bogus").error, "Command plugin:updater|bogus not allowed by ACL");
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater
