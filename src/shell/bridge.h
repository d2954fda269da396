// The command bridge's wire format between the page and the shell. The page reaches the shell
// only through one injected object, window.__QUORVEL_INTERNALS__ (written by the backend; its
// contract is in frontend/shell/runtime/internals.ts); its guest modules wrap it.
//
// Page -> shell, one message per call:
//   {"cmd": NAME, "args": VALUE, "callback": C, "error": E}
//   NAME: a program command ("get_tasks") or a plug-in command "plugin:{plugin}|{command}".
//   VALUE: any JSON value, normally an object of camel-case keys; absent counts as {}.
//     Raw bytes travel as {"__bytes__": BASE64} in place of the object.
//   C, E: page-chosen callback ids (unsigned integers) for success and failure.
// Shell -> page, exactly one answer per call:
//   {"type": "reply", "callback": C, "payload": VALUE}   on success
//   {"type": "reply", "callback": E, "payload": TEXT}    on failure (TEXT rejects the promise)
//   The GTK backend returns this object as the reply of the posted message.
// Shell -> page, unsolicited:
//   {"type": "event", "event": NAME, "id": LISTENER_ID, "handler": H, "payload": VALUE}
//     H is the callback id the page gave to "plugin:event|listen"; called with
//     {event: NAME, id: LISTENER_ID, payload: VALUE}.
//   {"type": "channel", "id": N, "index": I, "message": VALUE}
//     messages of channel N, to be handed over in index order starting at 0.
//
// Rejections: an unknown name rejects with "Command {name} not found"; a plug-in command the
// permission tables refuse with "Command {key} not allowed by ACL"; a malformed message
// (no "cmd" string, no callback ids, or arguments nested deeper than kMaxJsonDepth) is
// answered on E when there is one and otherwise dropped with a line on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/invocation.h"
#include "shell/json.h"

namespace quorvel::shell {

struct PageCall {
  Invocation invocation;
  std::uint64_t callback = 0;
  std::uint64_t error = 0;
};

// Parses the text of one page message. The depth is checked on the text: parsing alone copies
// deep values once per level. Errors: "invalid bridge message: JSON nests deeper than 512
// levels", "a page call must be a JSON text".
Result<Json> parse_page_text(std::string_view text);

// Reads one page message; the caller fills in the caller (window, origin) it knows.
Result<PageCall> parse_page_call(const Json& message, Caller caller);

// The reply message for a finished call.
Json reply_message(const PageCall& call, const Reply& reply);

Json event_message(std::string_view event, std::uint64_t listener_id, std::uint64_t handler,
                   const Json& payload);

Json channel_message(std::uint32_t channel, std::uint64_t index, const Json& message);

// Event names: letters, digits, "-", "/", ":", "_"; not empty.
bool valid_event_name(std::string_view name);

// "Command {name} not found".
std::string command_not_found(std::string_view name);

}  // namespace quorvel::shell
