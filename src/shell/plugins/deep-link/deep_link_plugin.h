// "plugin:deep-link|{command}": the URL schemes the app owns (the context's "deep-link"
// configuration, desktop.schemes) and the links it was started with. On Linux every link
// starts a new process with the URL as an argument (the desktop entry's "%u").
//   get_current -> [url] or null   the start-up links
//   is_registered {protocol} -> bool   whether the desktop's default handler of
//                                      x-scheme-handler/{protocol} is our desktop entry
//   register / unregister -> error: the desktop entry (written at start-up) does that
// Once the loop runs, the start-up links are also sent to the page as the event
// "deep-link://new-url" (payload: [url]).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/json.h"
#include "shell/plugin.h"

namespace quorvel::shell::plugins::deep_link {

inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// The schemes of the plug-in configuration ({"desktop": {"schemes": [...]}}), lower case.
std::vector<std::string> configured_schemes(const Json& config);
// The arguments (without the program) that are links of one of the schemes.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes);

// `arguments`: the program's arguments without the program itself.
std::unique_ptr<Plugin> create(std::vector<std::string> arguments);
// Reads the arguments of the running process (/proc/self/cmdline).
std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::deep_link
