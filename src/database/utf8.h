// UTF-8 validity check (no overlongs, no surrogates, at most U+10FFFF).
#pragma once

#include <string_view>

namespace quorvel::database {

bool is_valid_utf8(std::string_view text);

}  // namespace quorvel::database
