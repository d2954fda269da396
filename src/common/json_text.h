// The one way our values become JSON text: the files we own and the task list, compact or in
// the two-space layout. nlohmann writes both layouts exactly as our readers and older builds
// expect; this keeps its exceptions inside.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"

namespace quorvel {

// Compact text when `indent` is negative, else `indent` spaces per level: members one per line,
// "[]" and "{}" for empty containers, no line break at the end. Strings are written as they
// are, except '"', '\' and the control characters (the short escapes, else \u00XX). A string
// that is not UTF-8 is an error, not a file our readers would refuse.
Result<std::string> json_text(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace quorvel
