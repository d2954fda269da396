// "plugin:window|{command}": the window operations the page uses. Every command takes an
// optional "label" (default: the calling window). Sizes and positions read back are physical
// pixels {width, height} / {x, y}; set_size {label?, value: {type: "Logical" | "Physical",
// width, height}} and set_position {label?, value: {type, x, y}} (or flat {width, height} /
// {x, y} in logical pixels). Flags answer booleans; "title" a string;
// "get_all_windows" the labels; "scale_factor" a number. The backend reports window moves and
// resizes to the page as events named in shell/window_rules.h, emitted to that window.
#pragma once

#include <memory>
#include <string_view>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::window {

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::window
