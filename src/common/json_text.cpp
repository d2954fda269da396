/*
 * Serialises through nlohmann and returns its exceptions as Error values.
 */
#include "common/json_text.h"

namespace quorvel {

Result<std::string> json_text(const nlohmann::ordered_json& value, int indent) {
  try {
    // Strict handling throws on invalid UTF-8 instead of replacing bytes.
    return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  } catch (const nlohmann::ordered_json::exception& error) {
    return make_error(error.what());
  }
}

}  // namespace quorvel
