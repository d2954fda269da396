// One JSON type for the whole shell: values that cross the bridge, plug-in settings, events.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quorvel::shell {

// Ordered, so that answers and payloads keep the key order their producers chose.
using Json = nlohmann::ordered_json;

// Text for the page. Values can carry bytes that are not UTF-8 (file names, for one); they are
// shown replaced rather than ending the process.
inline std::string page_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A non-negative whole number, whether the JSON holds it signed or unsigned.
inline std::optional<std::uint64_t> as_unsigned(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace quorvel::shell
