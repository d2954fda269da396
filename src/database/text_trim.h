// Trimming of Unicode white space (the White_Space property) from UTF-8 text.
#pragma once

#include <string_view>

namespace quorvel::database {

std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace quorvel::database
