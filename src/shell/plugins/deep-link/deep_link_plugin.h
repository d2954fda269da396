// "plugin:deep-link|{command}": the URL schemes the app owns (the context's "deep-link"
// configuration, desktop.schemes) and the links it was started with. The desktop starts the
// program with a link as an argument (the desktop entry's "%u"); while an instance runs, that
// start hands its links to the running one (hand_over_links) and ends.
//   get_current -> [url] or null   the start-up links
//   is_registered {protocol} -> bool   whether the desktop's default handler of
//                                      x-scheme-handler/{protocol} is our desktop entry
//   register / unregister -> error: the desktop entry (written at start-up) does that
// Links, given at start or handed over later, reach the page as the event "deep-link://new-url"
// (payload: [url], in order); a link arriving before the page listens to that event is held
// until it does and then sent once. A handed-over link also brings "main" forward.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/json.h"
#include "shell/plugin.h"

namespace quorvel::shell::plugins::deep_link {

inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// The schemes of the plug-in configuration ({"desktop": {"schemes": [...]}}), lower case.
std::vector<std::string> configured_schemes(const Json& config);
// The arguments (without the program) that are links of one of the schemes, in order. An
// argument that is not UTF-8 is no link: a line on standard error says so.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes);

// `arguments`: the program's arguments without the program itself.
std::unique_ptr<Plugin> create(std::vector<std::string> arguments);
// Reads the arguments of the running process (/proc/self/cmdline).
std::unique_ptr<Plugin> create();

// A start's first step: when its arguments carry links and an instance runs already, hands
// them to it and answers true (this start is then done). False: run as an instance of its
// own; a running instance that does not answer within 3 s is written to standard error.
bool hand_over_links(const AppContext& context, const std::vector<std::string>& arguments);

// Lets later starts hand their links to this app (through the deep-link plug-in). Nothing
// happens when another instance has that role already; failures go to standard error.
void receive_handed_over_links(App& app);

}  // namespace quorvel::shell::plugins::deep_link
