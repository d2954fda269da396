// The rules every window follows whatever the backend: which sizes and positions are valid,
// and how a size meets the window's minimum and maximum. Backend applies them before it calls
// either backend's own window code, so the headless backend shows what the GTK one does.
#pragma once

#include <string_view>

#include "common/result.h"
#include "shell/context.h"

namespace quorvel::shell {

// Window events the backends emit to the window's page (payload: physical {width, height} /
// {x, y}).
inline constexpr std::string_view kWindowResizedEvent = "quorvel://resize";
inline constexpr std::string_view kWindowMovedEvent = "quorvel://move";

struct LogicalSize {
  double width = 0;
  double height = 0;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
};

// A size the page asks for: both lengths finite and above 0 ("invalid window size"), then
// raised to the window's minimum and lowered to its maximum (the maximum wins).
Result<LogicalSize> allowed_window_size(const WindowDefinition& definition, LogicalSize size);

// A position: both coordinates finite ("invalid window position").
Result<LogicalPosition> allowed_window_position(LogicalPosition position);

// The definition a window starts from: its size within its own minimum and maximum.
WindowDefinition starting_window(WindowDefinition definition);

}  // namespace quorvel::shell
