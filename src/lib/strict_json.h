// A small JSON reader that keeps what our own files need and common readers drop:
// members in file order (duplicates included), whether a number was written as an
// integer, and the line and column where each value ends, for error messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace quorvel::lib::json {

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

struct Node {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;       // string content, or the number as written
  bool integer = false;   // a number without fraction or exponent
  bool fits_i64 = false;  // an integer within the signed 64-bit range
  std::int64_t int_value = 0;
  std::vector<Node> items;                            // array elements
  std::vector<std::pair<std::string, Node>> members;  // object members, in order
  Position end;                                       // where reading stopped after it
};

// Parses exactly one JSON value, optionally surrounded by blanks, tabs, line feeds and
// carriage returns. Errors carry " at line L column C".
Result<Node> parse(std::string_view text);

// "invalid type: <what was found>, expected <expected> at line L column C".
std::string type_error(const Node& found, std::string_view expected);
std::string with_position(std::string message, Position at);

}  // namespace quorvel::lib::json
