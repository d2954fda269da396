/*
 * Answers the page's updater commands: it looks for a newer release, downloads and verifies its
 * package, and installs it. Arguments are checked on the calling thread; the slow part is posted
 * to one SerialWorker, whose task settles the call later. A check that finds a release stores a
 * PendingUpdate in the resource table and returns its rid; download and install look it up by that
 * rid and share the verified package through it. The settings are filled by the constructor and
 * initialize, which must run before handle, and the worker then reads them without a lock.
 */
#include "shell/plugins/updater/updater_plugin.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>

#include "shell/app.h"
#include "shell/channel.h"
#include "shell/env_switches.h"
#include "shell/plugins/args.h"
#include "shell/plugins/resources/resource_table.h"
#include "shell/plugins/updater/test_overrides.h"
#include "shell/plugins/updater/updater.h"
#include "shell/serial_worker.h"

namespace quorvel::shell::plugins::updater {
namespace {

// Progress is sent in steps of at least this many bytes, so a large package does not flood
// the page with one message per network read.
constexpr std::size_t kProgressStep = 64 * 1024;

// A found update, held for the page under its resource id.
struct PendingUpdate : resources::Resource {
  explicit PendingUpdate(UpdateRelease r) : release(std::move(r)) {}
  const UpdateRelease release;
  std::mutex busy;                            // one download or install at a time
  std::optional<VerifiedPackage> downloaded;  // set by download, used by install
};

Json update_record(std::uint32_t rid, const std::string& current, const UpdateRelease& release) {
  return Json{{"rid", rid},
              {"currentVersion", current},
              {"version", release.version_text},
              {"date", release.pub_date ? Json(*release.pub_date) : Json(nullptr)},
              {"body", release.notes ? Json(*release.notes) : Json(nullptr)},
              {"rawJson", release.raw}};
}

// Turns download callbacks into the channel's messages.
class ProgressReporter {
 public:
  explicit ProgressReporter(std::optional<Channel> channel) : channel_(std::move(channel)) {}

  // The callbacks capture this, so the reporter must outlive the transfer that calls them. Chunks
  // of 40000 and 30000 bytes give one message: 40000 stays below 65536, then 70000 is sent and the
  // count returns to 0.
  DownloadEvents events() {
    return {[this](std::optional<std::uint64_t> length) {
              send({{"event", "Started"},
                    {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
            },
            [this](std::size_t chunk) {
              pending_ += chunk;
              if (pending_ >= kProgressStep) flush();
            },
            [this] {
              // The remainder smaller than one step goes out first, so the chunkLength values add
              // up to the bytes reported before Finished is sent.
              flush();
              send({{"event", "Finished"}});
            }};
  }

 private:
  void flush() {
    if (pending_ == 0) return;
    send({{"event", "Progress"}, {"data", {{"chunkLength", pending_}}}});
    pending_ = 0;
  }
  void send(Json message) {
    if (channel_) channel_->send(std::move(message));
  }

  std::optional<Channel> channel_;
  std::size_t pending_ = 0;
};

class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterTestOptions test_options) {
    settings_.allow_loopback_http = test_options.allow_loopback_http;
    settings_.install_target = std::move(test_options.install_target);
    if (test_options.platform_key) settings_.platform_key = *test_options.platform_key;
  }

  ~UpdaterPlugin() override {
    cancel_ = true;  // the worker's destructor then waits for the running transfer to stop
  }

  std::string_view name() const override { return "updater"; }

  Result<void> initialize(App& app) override {
    const Json& config = app.context().plugin_config("updater");
    if (config.is_object()) {
      if (auto endpoints = config.find("endpoints");
          endpoints != config.end() && endpoints->is_array()) {
        for (const auto& endpoint : *endpoints) {
          if (!endpoint.is_string()) return make_error("updater endpoints must be URL texts");
          settings_.endpoints.push_back(endpoint.get<std::string>());
        }
      }
      if (auto pubkey = config.find("pubkey"); pubkey != config.end()) {
        if (!pubkey->is_string()) return make_error("updater pubkey must be text");
        settings_.pubkey = pubkey->get<std::string>();
      }
    }
    settings_.current_version = app.context().version;
    // The app's own record of the switches; an app built without one reads them now.
    const EnvSwitches* kept = app.try_state<EnvSwitches>();
    const EnvSwitches switches = kept ? *kept : read_env_switches();
    // Applied after the configuration, so the overrides replace its endpoints and key instead of
    // adding to them.
    if (auto overrides = test_overrides_of_this_process(switches)) {
      settings_.endpoints = {overrides->endpoint};
      settings_.pubkey = overrides->pubkey;
      settings_.allow_loopback_http = true;
    }
    resources_ = &resources::resource_table(app);
    return {};
  }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const std::string_view command = call.command;
    if (command == "check") {
      check(call, responder);
    } else if (command == "download" || command == "download_and_install") {
      download(app, call, responder, command == "download_and_install");
    } else if (command == "install") {
      install(call, responder);
    } else {
      return false;
    }
    return true;
  }

 private:
  using SharedResponder = std::shared_ptr<Responder>;

  // Moves the responder to the heap, because it must outlive handle and a std::function task has
  // to be copyable. The caller's responder is moved from, so synchronous rejections must come
  // before this call.
  static SharedResponder share(Responder& responder) {
    return std::make_shared<Responder>(std::move(responder));
  }

  // Passes the address of cancel_, not its value, so that a store made by the destructor in the
  // middle of a transfer can still be seen.
  TransferControl control(std::optional<std::chrono::milliseconds> timeout = {}) const {
    return TransferControl{timeout, &cancel_};
  }

  // The returned shared_ptr keeps the update alive while a task waits in the queue, even if the
  // page closes the rid meanwhile.
  Result<std::shared_ptr<PendingUpdate>> pending(const PluginCall& call) const {
    ASSIGN_OR_RETURN(auto rid, unsigned_arg(call, "rid"));
    std::shared_ptr<PendingUpdate> update;
    // Tested before the narrowing cast: 4294967297 would wrap to 1 and could name a different
    // update.
    if (rid <= std::numeric_limits<std::uint32_t>::max()) {
      update = resources_->get_as<PendingUpdate>(static_cast<std::uint32_t>(rid));
    }
    if (!update) return make_error("resource " + std::to_string(rid) + " not found");
    return update;
  }

  void check(const PluginCall& call, Responder& responder) {
    std::optional<std::chrono::milliseconds> timeout;
    if (const Json& t = arg(call, "timeout"); !t.is_null()) {
      // The upper bound is 24 hours; testing it first keeps the cast to int64 in range. Fractions
      // are cut off: 1500.7 becomes 1500.
      if (!t.is_number() || t.get<double>() <= 0 || t.get<double>() > 86'400'000) {
        return responder.reject(
            invalid_args("timeout", call.command, "expected a positive number of milliseconds"));
      }
      timeout = std::chrono::milliseconds(static_cast<std::int64_t>(t.get<double>()));
    }
    worker_.post([this, timeout, reply = share(responder)] {
      auto found = check_for_update(settings_, control(timeout));
      if (!found) return reply->reject(found.error());
      // The result has two layers: found tells whether the check worked, *found whether there is a
      // newer release. Having none is a success, answered with null.
      if (!*found) return reply->resolve(nullptr);
      auto update = std::make_shared<PendingUpdate>(std::move(**found));
      const auto rid = resources_->add(update);
      reply->resolve(update_record(rid, settings_.current_version, update->release));
    });
  }

  // A bad rid or channel is rejected here, before anything is posted. The task captures its own
  // update, channel and responder, because call and responder are references it could not rely on
  // later.
  void download(App& app, const PluginCall& call, Responder& responder, bool and_install) {
    auto update = pending(call);
    if (!update) return responder.reject(update.error());
    std::optional<Channel> channel;
    if (const Json& on_event = arg(call, "onEvent"); !on_event.is_null()) {
      auto parsed = Channel::from_json(app, call.window(), on_event);
      if (!parsed) return responder.reject(invalid_args("onEvent", call.command, parsed.error()));
      channel = std::move(*parsed);
    }
    worker_.post([this, and_install, update = std::move(*update), channel = std::move(channel),
                  reply = share(responder)]() mutable {
      std::lock_guard lock(update->busy);
      ProgressReporter reporter(std::move(channel));
      auto package = download_verified(settings_, update->release, reporter.events(), control());
      if (!package) return reply->reject(package.error());
      if (!and_install) {
        // Reached only with a verified package; a failed repeat download returns above and leaves
        // an earlier package in place.
        update->downloaded = std::move(*package);
        return reply->resolve(nullptr);
      }
      // Installs straight from the local package and leaves update->downloaded as it was.
      if (auto installed = install_verified(settings_, *package); !installed) {
        return reply->reject(installed.error());
      }
      reply->resolve(nullptr);
    });
  }

  void install(const PluginCall& call, Responder& responder) {
    auto update = pending(call);
    if (!update) return responder.reject(update.error());
    worker_.post([this, update = std::move(*update), reply = share(responder)] {
      std::lock_guard lock(update->busy);
      // Tested in the task and not before posting: a download posted earlier finishes first, so
      // the page may send install right after download without waiting for the reply.
      if (!update->downloaded) return reply->reject("update has not been downloaded yet");
      if (auto installed = install_verified(settings_, *update->downloaded); !installed) {
        return reply->reject(installed.error());
      }
      // Cleared only on success, so a failed install can be tried again with the same package,
      // while another install after a success needs a new download.
      update->downloaded.reset();
      reply->resolve(nullptr);
    });
  }

  UpdaterSettings settings_;  // fixed after initialize; read by the worker
  resources::ResourceTable* resources_ = nullptr;
  std::atomic<bool> cancel_{false};
  SerialWorker worker_;  // last: joined first, while the members above still exist
};

}  // namespace

std::unique_ptr<Plugin> create(UpdaterTestOptions test_options) {
  return std::make_unique<UpdaterPlugin>(std::move(test_options));
}

}  // namespace quorvel::shell::plugins::updater
