/*
 * Joins message and number, as in "No such file or directory (os error 2)".
 */
#include "lib/system_paths.h"

namespace quorvel::lib {

std::string system_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace quorvel::lib
