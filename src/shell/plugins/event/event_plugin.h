// "plugin:event|listen|unlisten|emit|emit_to".
//   listen   {event, handler: H, target?: label}   -> listener id (number)
//   unlisten {event, eventId}                       -> null
//   emit     {event, payload?}                      -> null (reaches every listener)
//   emit_to  {target: label, event, payload?}       -> null
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::event {

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::event
