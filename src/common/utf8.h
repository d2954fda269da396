// The one UTF-8 validity check of the native side (no overlongs, no surrogates, at most U+10FFFF).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

bool is_valid_utf8(std::string_view text);

// Where text stops being UTF-8: the bytes before `valid_up_to` are valid; `error_length` is
// the length of the bad sequence there, or none when the text ends inside a sequence.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_length;
};
std::optional<Utf8Error> first_utf8_error(std::string_view text);

// "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::string describe_utf8_error(const Utf8Error& error);

}  // namespace quorvel
