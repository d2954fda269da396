// Where the key of protected store files lives: one random 32-byte key per user, created on
// first need. The desktop's Secret Service keeps it (through libsecret); tests hand in their
// own source. Calls may wait on a system service: never make them on the main thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/plugins/store/value_protection.h"

namespace quorvel::shell::plugins::store {

// `wait` bounds the whole of each call, however many requests it makes of the service.
class ProtectionKeys {
 public:
  virtual ~ProtectionKeys() = default;
  // The key, or nothing when none was ever created. An error tells why it cannot be asked.
  virtual Result<std::optional<ProtectionKey>> find(std::chrono::milliseconds wait) = 0;
  // The key, created and kept on first need.
  virtual Result<ProtectionKey> find_or_create(std::chrono::milliseconds wait) = 0;
};

// The key kept in the Secret Service under the application identifier; found keys are
// remembered for the life of the process. Errors read "no Secret Service to keep the
// protection key: {cause}" or "the Secret Service did not answer within {n} s".
std::shared_ptr<ProtectionKeys> secret_service_keys(std::string application_id);

}  // namespace quorvel::shell::plugins::store
