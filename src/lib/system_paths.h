// The system's text for a failed file-system call.
#pragma once

#include <string>
#include <system_error>

namespace quorvel::lib {

// The system's text for an error code, followed by " (os error N)".
std::string system_error_text(const std::error_code& ec);

}  // namespace quorvel::lib
