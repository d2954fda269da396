// The script the backend injects at document start into every page: it defines
// window.__QUORVEL_INTERNALS__ (invoke, listen, emit, Channel, getCurrentWindow, dispatch,
// transformCallback, unregisterCallback, metadata) over the wire format of bridge.h.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::shell {

// `post_expression`: a JavaScript expression giving the transport function (one message
// object in; nothing or a promise of the reply message out), for example
// "(m) => window.webkit.messageHandlers.quorvel.postMessage(m)". Native code pushes events
// and channel messages with "window.__QUORVEL_INTERNALS__.dispatch(<message JSON>)".
std::string page_runtime_script(std::string_view window_label, std::string_view post_expression);

}  // namespace quorvel::shell
