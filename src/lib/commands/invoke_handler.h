// The one road from the page to native code: selects one of the program's commands by its
// exact name, takes its arguments by key and kind, runs its body and answers once.
#pragma once

#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/invocation.h"

namespace quorvel::lib {

// True when a command bears the call's name (and the call was answered); false, with the
// responder untouched, otherwise.
bool invoke_handler(shell::App& app, const shell::Invocation& call, shell::Responder& responder);

// The names of all commands, in table order.
std::vector<std::string_view> command_names();

}  // namespace quorvel::lib
