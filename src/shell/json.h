// One JSON type for the whole shell: values that cross the bridge, plug-in settings, events.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_nesting.h"
#include "common/result.h"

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

// JSON text from outside the process (files, standard input). Errors: "not JSON text", or
// "JSON nests deeper than 512 levels" before any parser reads it.
inline Result<Json> parse_json(std::string_view text) {
  if (json_nesting_overflow(text)) return make_error(json_too_deep_text());
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return make_error("not JSON text");
  return value;
}

}  // namespace quorvel::shell
