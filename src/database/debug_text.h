// The debug form of a text: quoted, with quotes, backslashes, controls and invisible
// format characters escaped. Used in log lines and in JSON reading errors.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::database {

std::string debug_quoted(std::string_view text);

}  // namespace quorvel::database
