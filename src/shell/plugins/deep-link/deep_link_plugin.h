// "plugin:deep-link|{command}": the URL schemes the app owns (the context's "deep-link"
// configuration, desktop.schemes) and the links it was started with. The desktop starts the
// program with a link as an argument (the desktop entry's "%u"); while an instance runs, that
// start hands its links to the running one (offer_start) and ends.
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
#include "shell/plugins/deep-link/single_instance.h"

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

// Offers a start to the instance that receives the starts of others: its links, or, with
// `without_links`, also a start that carries none (which brings that instance's window
// forward). Without links and without `without_links` nothing is offered (no_instance). Waits
// for that instance's answer however long it takes; after 3 s a line on standard error says so.
HandOverResult offer_start(const AppContext& context, const std::vector<std::string>& arguments,
                           bool without_links);

// Lets later starts hand their links to this app (through the deep-link plug-in). Nothing
// happens when another instance has that role already; failures go to standard error.
void receive_handed_over_links(App& app);

}  // namespace quorvel::shell::plugins::deep_link
