// Absolute-URL checks for outside text (links the page asks to open, the hosted backend's
// address): the scheme is brought to lower case and hosts of web schemes are validated.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::lib {

struct ParsedUrl {
  std::string scheme;      // lower case
  std::string normalized;  // the URL text with the scheme in lower case
};

// Fails with the parser's message, e.g. "relative URL without a base".
Result<ParsedUrl> parse_absolute_url(std::string_view text);

// Unicode white space removed from both ends.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace quorvel::lib
