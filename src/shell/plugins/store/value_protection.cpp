/*
 * Seals single JSON values with libsodium and opens them again. Sealing goes from the value to its
 * JSON text, to nonce and box, to base64 behind the marker; opening takes the same steps
 * backwards. Checking and opening share one decoder, so a value that passes the check can
 * afterwards fail only for its key or its content.
 */
#include "shell/plugins/store/value_protection.h"

#include <sodium.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quorvel::shell::plugins::store {

namespace {

void ensure_sodium() {
  // Thread-safe and idempotent; it fails only when the system has no randomness source.
  if (sodium_init() < 0) std::abort();
}

// Encoder and decoder must agree on this; another variant would make stored values unreadable.
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

}  // namespace

ProtectionKey new_protection_key() {
  ensure_sodium();
  ProtectionKey key;
  crypto_secretbox_keygen(key.data());
  return key;
}

// The type is tested first, as get_ref throws on anything but a string. Matching any version keeps
// an unknown one from passing as plain text.
bool is_protected_value(const Json& stored) {
  return stored.is_string() && stored.get_ref<const std::string&>().starts_with(kProtectedMarker);
}

Json protect_value(const Json& value, const ProtectionKey& key) {
  ensure_sodium();
  // Invalid UTF-8 is replaced, where the default handler would throw.
  const std::string plain = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Nonce, tag and text lie in one buffer: the five bytes of "abc" with its quotes make 24 + 16 +
  // 5 = 45.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    plain.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key.data());
  // The length counts a final NUL: 45 bytes need 60 characters, so 61 here.
  std::string text(sodium_base64_encoded_len(sealed.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), kBase64);
  text.resize(text.size() - 1);  // the terminating NUL
  return Json(std::string(kProtectedV1) + text);
}

namespace {

// The nonce and box a sealed value carries, as the marker and encoding allow.
Result<std::vector<unsigned char>> sealed_bytes(const Json& stored) {
  // Callers must have checked for the marker, and so for a string.
  const std::string& text = stored.get_ref<const std::string&>();
  if (!text.starts_with(kProtectedV1)) return make_error("unknown protection version");
  const std::string_view encoded = std::string_view(text).substr(kProtectedV1.size());
  // Too short to hold a nonce and a tag; an empty buffer would also hand the decoder no memory.
  constexpr std::size_t kLeast = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // 40 bytes encode to 56 characters; the macro counts the NUL too, hence the minus one.
  if (encoded.size() < sodium_base64_ENCODED_LEN(kLeast, kBase64) - 1) {
    return make_error("damaged protected value");
  }
  std::vector<unsigned char> sealed(encoded.size());
  std::size_t length = 0;
  // With no end pointer and no characters to ignore, the whole text must be valid base64; a
  // trailing line break already fails.
  if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr,
                        &length, nullptr, kBase64) != 0 ||
      length < kLeast) {
    return make_error("damaged protected value");
  }
  sealed.resize(length);
  return sealed;
}

}  // namespace

Result<void> check_protected_value(const Json& stored) {
  if (!is_protected_value(stored)) return {};
  ensure_sodium();
  RETURN_IF_ERROR(sealed_bytes(stored));
  return {};
}

Result<Json> unprotect_value(const Json& stored, const ProtectionKey& key) {
  if (!is_protected_value(stored)) return stored;
  ensure_sodium();
  ASSIGN_OR_RETURN(auto sealed, sealed_bytes(stored));
  const unsigned char* nonce = sealed.data();
  // Cannot wrap, since sealed_bytes() returns at least 40 bytes. 45 bytes leave a box of 21 and a
  // text of 5.
  const std::size_t box = sealed.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(box - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, box, nonce,
                                 key.data()) != 0) {
    return make_error("protected value does not open with this key");
  }
  auto value = parse_json(plain);
  // Wipes the decrypted text before its memory is released, whether or not it parsed; the parsed
  // value remains.
  sodium_memzero(plain.data(), plain.size());
  if (!value) return make_error("protected value holds no JSON");
  return std::move(*value);
}

}  // namespace quorvel::shell::plugins::store
