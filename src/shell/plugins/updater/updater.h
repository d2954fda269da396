// The update flow without the shell: read the feed, pick the newer release for this
// platform, download it, verify its minisign signature and install it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/plugins/updater/update_feed.h"

namespace quorvel::shell::plugins::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // URLs of "latest.json", tried in order
  std::string pubkey;                  // base64 of the minisign public-key file
  std::string current_version;
  std::string platform_key = current_platform_key();
  std::filesystem::path install_target;  // empty: the running executable
  bool allow_loopback_http = false;      // test-only: plain http to 127.0.0.1
};

struct TransferControl {
  std::optional<std::chrono::milliseconds> timeout;
  const std::atomic<bool>* cancel = nullptr;
};

inline constexpr std::uint64_t kMaxFeedBytes = 1u << 20;
inline constexpr std::uint64_t kMaxPackageBytes = 512ull << 20;

// Nothing when the feed names no newer version than the current one.
Result<std::optional<UpdateRelease>> check_for_update(const UpdaterSettings& settings,
                                                      const TransferControl& control = {});

// Package bytes whose signature verified with the configured key. Only
// `download_verified` makes them, so nothing else can reach `install_verified`.
class VerifiedPackage {
 public:
  std::string_view bytes() const { return bytes_; }

 private:
  friend class PackageVerifier;
  explicit VerifiedPackage(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
  std::function<void()> finished;
};

// The package, only once its signature verifies with the configured key.
Result<VerifiedPackage> download_verified(const UpdaterSettings& settings,
                                          const UpdateRelease& release,
                                          const DownloadEvents& events = {},
                                          const TransferControl& control = {});

Result<void> install_verified(const UpdaterSettings& settings, const VerifiedPackage& package);

}  // namespace quorvel::shell::plugins::updater
