/*
 * Provides the three steps of an update, which the caller runs in order: check_for_update finds a
 * release, download_verified turns it into a VerifiedPackage, and install_verified writes that
 * package to disk. They share no state beyond the settings and the values passed from one to the
 * next. The package type ties the last two together, since its constructor is private and
 * PackageVerifier calls it only after the signature check.
 */
#include "shell/plugins/updater/updater.h"

#include "shell/paths.h"
#include "shell/plugins/updater/atomic_install.h"
#include "shell/plugins/updater/http_fetch.h"
#include "shell/plugins/updater/minisign.h"

namespace quorvel::shell::plugins::updater {
namespace {

// Feed and package downloads differ only in max_bytes: 1,048,576 for a feed and 536,870,912 for a
// package. The connect timeout, stall limit and user agent keep their defaults.
FetchOptions fetch_options(const UpdaterSettings& settings, const TransferControl& control,
                           std::uint64_t max_bytes) {
  FetchOptions options;
  options.timeout = control.timeout;
  options.cancel = control.cancel;
  options.max_bytes = max_bytes;
  options.allow_loopback_http = settings.allow_loopback_http;
  return options;
}

Result<MinisignPublicKey> configured_key(const UpdaterSettings& settings) {
  if (settings.pubkey.empty()) return make_error("updater pubkey is not configured");
  auto key = decode_public_key_setting(settings.pubkey);
  if (!key) return make_error("updater pubkey is invalid: " + key.error());
  return key;
}

}  // namespace

// The one place that turns downloaded bytes into a VerifiedPackage.
class PackageVerifier {
 public:
  // Takes the bytes by value and moves that same string into the package, so what was checked is
  // what gets installed, without another copy.
  static Result<VerifiedPackage> verify(const MinisignPublicKey& key,
                                        const MinisignSignature& signature, std::string bytes) {
    if (auto verified = verify_signature(key, signature, bytes); !verified) {
      return make_error("update signature verification failed: " + verified.error());
    }
    return VerifiedPackage(std::move(bytes));
  }
};

Result<std::optional<UpdateRelease>> check_for_update(const UpdaterSettings& settings,
                                                      const TransferControl& control) {
  if (settings.endpoints.empty()) return make_error("updater endpoints are not configured");
  // The key itself is not used here, but a missing or malformed one fails now, before an update
  // that could not be verified is offered.
  RETURN_IF_ERROR(configured_key(settings));
  auto current = parse_version(settings.current_version);
  if (!current) return make_error("current " + current.error());

  // The first endpoint that answers with a readable feed decides.
  std::string last_error;
  // The timeout applies to each fetch separately, so two endpoints with 10 seconds each can take
  // 20. If all fail, only the last one's error is returned.
  for (const auto& endpoint : settings.endpoints) {
    auto body = fetch(endpoint, fetch_options(settings, control, kMaxFeedBytes));
    if (!body) {
      last_error = "failed to fetch update feed: " + body.error();
      continue;
    }
    auto release = parse_update_feed(*body, settings.platform_key);
    if (!release) {
      last_error = release.error();
      continue;
    }
    // An equal or older version is a successful empty result and ends the search. With 0.7.0
    // running, a feed naming 0.7.0 gives nothing and one naming 0.8.0 gives the release.
    if (compare_versions(release->version, *current) <= 0) return std::optional<UpdateRelease>();
    return std::optional<UpdateRelease>(std::move(*release));
  }
  return make_error(last_error);
}

Result<VerifiedPackage> download_verified(const UpdaterSettings& settings,
                                          const UpdateRelease& release,
                                          const DownloadEvents& events,
                                          const TransferControl& control) {
  // Refuse a bad key or signature before fetching anything.
  ASSIGN_OR_RETURN(auto key, configured_key(settings));
  auto signature = decode_signature_field(release.signature);
  if (!signature) return make_error("update signature is invalid: " + signature.error());

  FetchProgress progress{events.started, events.progress};
  auto package = fetch(release.url, fetch_options(settings, control, kMaxPackageBytes), progress);
  if (!package) return make_error("failed to fetch update package: " + package.error());
  // Fires when the bytes have arrived, before they are verified, so a listener must not take it as
  // success; the check below can still fail.
  if (events.finished) events.finished();

  return PackageVerifier::verify(key, *signature, std::move(*package));
}

Result<void> install_verified(const UpdaterSettings& settings, const VerifiedPackage& package) {
  // The target must already exist, as replace_file_atomically refuses a missing path. Nothing here
  // restarts the program.
  std::filesystem::path target = settings.install_target;
  if (target.empty()) {
    ASSIGN_OR_RETURN(auto running, executable_path());
    target = std::move(running);
  }
  if (auto replaced = replace_file_atomically(target, package.bytes()); !replaced) {
    return make_error("failed to install update: " + replaced.error());
  }
  return {};
}

}  // namespace quorvel::shell::plugins::updater
