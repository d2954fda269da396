// Reading one argument of a plug-in command from its JSON object, with the error text the page
// sees when it is missing or of the wrong kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/json.h"

namespace quorvel::shell::plugins {

inline std::string invalid_arg(std::string_view key, std::string_view command,
                               std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

// Folds three cases into nullptr: arguments that are no object, a missing key and an explicit
// null. The pointer refers into `args`, so it must not be used after `args` is changed or
// destroyed.
inline const Json* find_arg(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

// A null value gets the "missing required key" text, while a value of another kind, such as 5,
// gets "expected a string".
inline Result<std::string> string_arg(const Json& args, std::string_view key,
                                      std::string_view command) {
  const Json* value = find_arg(args, key);
  if (!value) return make_error(invalid_arg(key, command, "missing required key " + std::string(key)));
  if (!value->is_string()) return make_error(invalid_arg(key, command, "expected a string"));
  return value->get<std::string>();
}

// An absent or null key is a success holding an empty optional; an empty string is still a present
// value.
inline Result<std::optional<std::string>> optional_string_arg(const Json& args,
                                                              std::string_view key,
                                                              std::string_view command) {
  const Json* value = find_arg(args, key);
  if (!value) return std::optional<std::string>{};
  if (!value->is_string()) return make_error(invalid_arg(key, command, "expected a string"));
  return std::optional<std::string>{value->get<std::string>()};
}

inline Result<std::uint32_t> id_arg(const Json& args, std::string_view key,
                                    std::string_view command) {
  const Json* value = find_arg(args, key);
  if (!value) return make_error(invalid_arg(key, command, "missing required key " + std::string(key)));
  // The kind is tested before the value is read, so -1, 1.5 and "7" are refused. The range test
  // accepts 4294967295 and refuses 4294967296, which keeps the narrowing to 32 bits below
  // lossless.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > UINT32_MAX) {
    return make_error(invalid_arg(key, command, "expected a resource id"));
  }
  return value->get<std::uint32_t>();
}

}  // namespace quorvel::shell::plugins
