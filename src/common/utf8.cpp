/*
 * Checks text for UTF-8 in one forward scan, where each lead byte fixes the sequence length and
 * the allowed range of the second byte. The yes-or-no answer is derived from the same scan that
 * finds the error position, so the two cannot disagree.
 */
#include "common/utf8.h"

namespace quorvel {

bool is_valid_utf8(std::string_view text) {
  return !first_utf8_error(text).has_value();
}

std::optional<Utf8Error> first_utf8_error(std::string_view text) {
  const auto* start = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = start;
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
      ++p;
      continue;
    }
    const auto at = static_cast<std::size_t>(p - start);
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F would
      // be a surrogate: ED A0 80 would mean U+D800.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return Utf8Error{at, 1};
    }
    // The bad sequence is the longest start of a valid one: its length is where it broke.
    for (std::size_t i = 1; i < len; ++i) {
      if (p + i >= end) return Utf8Error{at, std::nullopt};
      const bool fits = i == 1 ? (p[1] >= lo && p[1] <= hi) : (p[i] & 0xC0) == 0x80;
      // For E2 82 41 the third byte fails at i = 2, so the error length is 2.
      if (!fits) return Utf8Error{at, i};
    }
    p += len;
  }
  return std::nullopt;
}

std::string describe_utf8_error(const Utf8Error& error) {
  if (!error.error_length)
    return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
  return "invalid utf-8 sequence of " + std::to_string(*error.error_length) + " bytes from index " +
         std::to_string(error.valid_up_to);
}

}  // namespace quorvel
