/*
 * Turns minisign text into fixed-size keys and signatures and checks packages against them. The
 * two decode functions remove an outer base64 layer and pass the text to the parsers, which split
 * it into lines and decode the base64 inside. Parsing checks only the form; nothing is proved
 * until verify_signature has accepted both the package signature and the one over the trusted
 * comment. Each public entry that uses libsodium initialises it first, so callers need no set-up
 * of their own.
 */
#include "shell/plugins/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace quorvel::shell::plugins::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, so repeated
// calls are fine.
bool sodium_ready() {
  return sodium_init() >= 0;
}

// Splits on "\n", dropping a "\r" before it and one trailing empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The lines are views into text, so its storage must outlive them; anything kept longer has to
  // be copied.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Accepts standard base64 with padding and skips no characters, so a space or line break inside
// makes it fail. Empty text decodes to zero bytes, which the callers' size or line checks then
// reject.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Rounded up so the output always fits: a 56-character key line gets 45 bytes of room and yields
  // 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // When given an end pointer, libsodium can succeed and stop at the first character it can't use,
  // so end must be compared with the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

}  // namespace

std::string format_key_id(const KeyId& id) {
  // minisign prints the id as a little-endian 64-bit number in hex, without leading zeros.
  std::string out;
  char digits[3];
  // Goes from the last byte to the first, as the last is the most significant: 21 43 followed by
  // six zero bytes gives "4321". An id of all zeros gives "0".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    out += digits;
  }
  auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignPublicKey> parse_public_key(std::string_view file_text) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  auto lines = split_lines(file_text);
  // The count is exact: one final newline is fine, but an extra blank line makes three lines and
  // is refused.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return make_error("public key must be a comment line and a key line");
  }
  auto raw = base64_decode(lines[1]);
  // Two algorithm bytes, the 8-byte key id and the 32-byte key, which explains the copy offsets 2
  // and 10.
  if (!raw || raw->size() != 2 + 8 + 32) return make_error("public key line is not a minisign key");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return make_error("public key uses an unsupported algorithm");
  }
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignPublicKey> decode_public_key_setting(std::string_view base64_text) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  auto text = base64_decode(base64_text);
  if (!text) return make_error("public key is not base64 text");
  return parse_public_key(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Result<MinisignSignature> parse_signature(std::string_view file_text) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  auto lines = split_lines(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return make_error("signature must have four lines with an untrusted and a trusted comment");
  }
  auto raw = base64_decode(lines[1]);
  // Same layout as a key line, with a 64-byte signature in the last place: 74 bytes in all.
  if (!raw || raw->size() != 2 + 8 + 64)
    return make_error("signature line is not a minisign signature");
  MinisignSignature sig;
  // Case matters: "Ed" selects checking over the raw data, "ED" over its digest. A public key line
  // says "Ed" for both kinds.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    sig.algorithm = SignatureAlgorithm::kLegacy;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    sig.algorithm = SignatureAlgorithm::kPrehashed;
  } else {
    return make_error("signature uses an unsupported algorithm");
  }
  std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
  // Copied out of the text without its prefix, since exactly these bytes enter the second
  // signature check.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != 64) return make_error("trusted comment signature is malformed");
  std::copy_n(global->begin(), 64, sig.global_signature.begin());
  return sig;
}

Result<MinisignSignature> decode_signature_field(std::string_view base64_text) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  auto text = base64_decode(base64_text);
  if (!text) return make_error("signature is not base64 text");
  return parse_signature(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Result<void> verify_signature(const MinisignPublicKey& key, const MinisignSignature& sig,
                              std::string_view data) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  // Compared before any cryptography, so a package signed with another key gets an error naming
  // both ids instead of a plain mismatch.
  if (sig.key_id != key.key_id) {
    return make_error("signature was made with key " + format_key_id(sig.key_id) +
                      ", not with the configured key " + format_key_id(key.key_id));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int verdict;
  if (sig.algorithm == SignatureAlgorithm::kPrehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    static_assert(crypto_generichash_BYTES_MAX == 64);
    // The null key makes this a plain, unkeyed BLAKE2b hash; its 64 bytes are then the signed
    // message.
    if (crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0) != 0) {
      return make_error("failed to hash the package");
    }
    verdict = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                          key.key.data());
  } else {
    verdict = crypto_sign_verify_detached(sig.signature.data(), bytes, data.size(), key.key.data());
  }
  if (verdict != 0) return make_error("signature does not match the package");

  // The trusted comment is signed together with the signature it follows.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  // The message is the 64 raw signature bytes and then the comment text, so a 10-byte comment
  // gives 74 bytes. The algorithm bytes, key id and comment prefix are not part of it.
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return make_error("trusted comment signature does not match");
  }
  return {};
}

}  // namespace quorvel::shell::plugins::updater
