// Writing JSON text by hand, where a layout must be byte-exact (our own files, the task list).
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Appends `text` as a JSON string literal, quotes included: '"' and '\' escaped, the short
// escapes \b \f \n \r \t, other control characters as \u00XX; everything else as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace quorvel
