/*
 * Checks requested window sizes and positions and fits sizes to a window's optional limits. Page
 * requests can be refused, while a starting definition is only adjusted.
 */
#include "shell/window_rules.h"

#include <algorithm>
#include <cmath>

namespace quorvel::shell {
namespace {

// The maximum is applied last: with a minimum of 500 and a maximum of 400, a length of 450 becomes
// 500, then 400.
double within(double length, const std::optional<double>& min, const std::optional<double>& max) {
  if (min) length = std::max(length, *min);
  if (max) length = std::min(length, *max);
  return length;
}

}  // namespace

Result<LogicalSize> allowed_window_size(const WindowDefinition& definition, LogicalSize size) {
  const auto valid = [](double length) { return std::isfinite(length) && length > 0; };
  // Tested before the limits, so a minimum cannot turn a negative length into an accepted one.
  if (!valid(size.width) || !valid(size.height)) return make_error("invalid window size");
  return LogicalSize{within(size.width, definition.min_width, definition.max_width),
                     within(size.height, definition.min_height, definition.max_height)};
}

Result<LogicalPosition> allowed_window_position(LogicalPosition position) {
  // Negative coordinates pass, unlike negative lengths.
  if (!std::isfinite(position.x) || !std::isfinite(position.y))
    return make_error("invalid window position");
  return position;
}

WindowDefinition starting_window(WindowDefinition definition) {
  definition.width = within(definition.width, definition.min_width, definition.max_width);
  definition.height = within(definition.height, definition.min_height, definition.max_height);
  return definition;
}

}  // namespace quorvel::shell
