// The one object the shell injects into its pages, at document start, before any page script:
// window.__QUORVEL_INTERNALS__ (frozen; not writable, not enumerable, not configurable).
//
//   invoke(cmd, args = {}, options?) -> Promise
//       Sends one call in the bridge's wire format (shell/bridge.h). Resolves with the
//       command's JSON value; rejects with the command's error text unchanged
//       ("Command foo not found", "Command plugin:x|y not allowed by ACL", ...).
//       An ArrayBuffer or typed array as `args` travels as raw bytes ({"__bytes__": BASE64});
//       everything else as its JSON text (a channel as "__CHANNEL__:<id>", read by the shell).
//   transformCallback(fn, once = false) -> number
//       Registers a page function under a numeric id. Event listeners pass that id as the
//       `handler` of "plugin:event|listen"; channels pass it as "__CHANNEL__:<id>".
//   unregisterCallback(id)
//   runCallback(id, data)
//       Calls the function registered under id (a "once" function forgets itself); unknown
//       ids are ignored.
//   receive(message)
//       Called by the shell (native -> page) with one bridge message:
//         {"type":"event", handler, event, id, payload} -> handler({event, id, payload})
//         {"type":"channel", id, index, message}         -> callback id(message), in index order
//         {"type":"reply", callback, payload}            -> (used for the replies of invoke)
//   metadata: { currentWindow: { label }, currentWebview: { windowLabel, label } }
//
// Transport: invoke posts the call as one JSON text to the script message handler "quorvel";
// the promise of postMessage resolves with the reply message as JSON text.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::shell::gtk {

inline constexpr std::string_view kInternalsName = "__QUORVEL_INTERNALS__";
inline constexpr std::string_view kMessageHandlerName = "quorvel";

// The script text for a page of the window with this label.
std::string internals_script(std::string_view window_label);

// JavaScript that hands one bridge message (a JSON text) to the page.
std::string receive_script(std::string_view message_json);

}  // namespace quorvel::shell::gtk
