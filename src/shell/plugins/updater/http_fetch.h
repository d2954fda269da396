// Downloads over HTTPS with libcurl, reporting the start and each received chunk.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace quorvel::shell::plugins::updater {

struct FetchOptions {
  std::chrono::milliseconds connect_timeout{30'000};
  // Whole transfer; none means only the stall limit below applies.
  std::optional<std::chrono::milliseconds> timeout;
  // A transfer slower than one byte per second for this long is abandoned.
  std::chrono::seconds stall_limit{60};
  std::uint64_t max_bytes = 1u << 20;
  // Test-only: also allow plain http to 127.0.0.1. Normal use is https only.
  bool allow_loopback_http = false;
  // Set from another thread to abandon the transfer.
  const std::atomic<bool>* cancel = nullptr;
  std::string user_agent = "quorvel-updater";
};

struct FetchProgress {
  // Called once before the first chunk (or at the end of an empty body) with the
  // announced length, when the server announced one.
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// Checks that the URL may be fetched under `options` (scheme and host).
Result<void> check_fetch_url(const std::string& url, const FetchOptions& options);

// The body of a successful (2xx) answer; redirects are followed over https only.
Result<std::string> fetch(const std::string& url, const FetchOptions& options,
                          const FetchProgress& progress = {});

}  // namespace quorvel::shell::plugins::updater
