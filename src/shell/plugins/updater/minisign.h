// Minisign public keys and signatures, and their verification with libsodium (Ed25519).
// A signature is either legacy ("Ed": over the file itself) or pre-hashed ("ED": over the
// file's BLAKE2b-512 digest); both carry a trusted comment signed together with the signature.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::shell::plugins::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm { kLegacy, kPrehashed };

struct MinisignSignature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::kPrehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it (16 upper-case hex digits).
std::string format_key_id(const KeyId& id);

// Text of a minisign public-key file: an "untrusted comment:" line and the key line.
Result<MinisignPublicKey> parse_public_key(std::string_view file_text);
// The configured form: base64 of the public-key file's text.
Result<MinisignPublicKey> decode_public_key_setting(std::string_view base64_text);

// Text of a ".minisig" file: untrusted comment, signature, trusted comment, global signature.
Result<MinisignSignature> parse_signature(std::string_view file_text);
// The update feed's form: base64 of the ".minisig" file's text.
Result<MinisignSignature> decode_signature_field(std::string_view base64_text);

// Checks that `key` made `sig` over `data`, trusted comment included.
Result<void> verify_signature(const MinisignPublicKey& key, const MinisignSignature& sig,
                              std::string_view data);

}  // namespace quorvel::shell::plugins::updater
