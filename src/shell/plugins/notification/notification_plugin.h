// "plugin:notification|{command}": notify/show {title, body?, icon?} show a system
// notification through the backend; permission queries answer granted
// (is_permission_granted -> true, request_permission / permission_state -> "granted",
// check_permissions -> {"display": "granted"}); the mobile-only commands answer empty values.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::notification {

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::notification
