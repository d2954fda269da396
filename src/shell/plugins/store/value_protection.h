// Values of a protected store file as they lie on disk: each one sealed on its own
// (libsodium secretbox, a fresh nonce per value) under the user's protection key, and kept as
// the text "quorvel-protected:1:" + base64(nonce + box). The marker's number is the format's
// version. A value without the marker is a plain value and reads unchanged.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "shell/json.h"

namespace quorvel::shell::plugins::store {

inline constexpr std::string_view kProtectedMarker = "quorvel-protected:";
inline constexpr std::string_view kProtectedV1 = "quorvel-protected:1:";
inline constexpr std::size_t kProtectionKeyBytes = 32;

using ProtectionKey = std::array<unsigned char, kProtectionKeyBytes>;

// A fresh random key.
ProtectionKey new_protection_key();

// Whether a stored value carries the protection marker (of any version).
bool is_protected_value(const Json& stored);

// The stored form of `value`.
Json protect_value(const Json& value, const ProtectionKey& key);

// Whether a stored value could be opened with the right key: its marker and encoding are
// sound. Errors as unprotect_value's "unknown protection version" and "damaged protected value".
Result<void> check_protected_value(const Json& stored);

// The value a stored one holds: unchanged when it carries no marker. Errors (no secret in
// them): "unknown protection version", "damaged protected value" (bad encoding or too short),
// "protected value does not open with this key" (wrong key or tampered), "protected value
// holds no JSON".
Result<Json> unprotect_value(const Json& stored, const ProtectionKey& key);

}  // namespace quorvel::shell::plugins::store
