// Reading a command's arguments from the call: each by its key and kind, with the
// rejection texts the page sees when one is missing or of the wrong kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "database/task.h"
#include "shell/invocation.h"
#include "shell/json.h"

namespace quorvel::lib {

class ArgReader {
 public:
  explicit ArgReader(const shell::Invocation& call) : call_(call) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::optional<std::int64_t>> optional_integer(std::string_view key) const;
  Result<std::vector<std::string>> text_list(std::string_view key) const;
  Result<std::vector<database::Task>> task_list(std::string_view key) const;
  Result<shell::Json> value(std::string_view key) const;
  Result<std::optional<shell::Json>> optional_value(std::string_view key) const;

  // "invalid args `{key}` for command `{name}`: {reason}"
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  // The member, null when missing; fails for a bytes payload.
  Result<const shell::Json*> member(std::string_view key) const;
  Error missing(std::string_view key) const;
  Error wrong_type(std::string_view key, const shell::Json& found, std::string_view expected) const;

  const shell::Invocation& call_;
};

// serde-style description of a JSON value: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json(const shell::Json& value);

}  // namespace quorvel::lib
