/*
 * Turns page messages into calls and builds the JSON that goes back. Incoming text passes through
 * parse_page_text, then parse_page_call, which yields a PageCall; reply_message later uses the
 * callback ids kept in it to address the answer. The functions share no state, and malformed input
 * comes back as an error result.
 */
#include "shell/bridge.h"

#include <sodium.h>

namespace quorvel::shell {

namespace {

std::optional<std::uint64_t> callback_id(const Json& message, const char* key) {
  auto it = message.find(key);
  if (it == message.end()) return std::nullopt;
  return as_unsigned(*it);
}

Result<std::vector<std::uint8_t>> decode_base64(const std::string& text) {
  // Four characters decode to at most three bytes; the extra 3 covers a remainder lost in the
  // integer division, so 10 characters get 10 / 4 * 3 + 3 = 9 bytes.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // With no ignore set and no end pointer, whitespace or trailing characters make the decoding
  // fail instead of being skipped.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return make_error("invalid bytes payload: not base64");
  out.resize(length);
  return out;
}

}  // namespace

Result<Json> parse_page_text(std::string_view text) {
  auto message = parse_json(text);
  if (message) return message;
  // Only the depth error keeps its own text; other parse failures share one message.
  if (message.error() == json_too_deep_text())
    return make_error("invalid bridge message: " + message.error());
  return make_error("a page call must be a JSON text");
}

Result<PageCall> parse_page_call(const Json& message, Caller caller) {
  if (!message.is_object()) return make_error("invalid bridge message: expected an object");
  auto callback = callback_id(message, "callback");
  auto error = callback_id(message, "error");
  if (!callback || !error) return make_error("invalid bridge message: missing callback ids");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string())
    return make_error("invalid bridge message: missing cmd");

  PageCall call;
  call.callback = *callback;
  call.error = *error;
  call.invocation.command = cmd->get<std::string>();
  call.invocation.caller = std::move(caller);
  auto args = message.find("args");
  if (args == message.end()) {
    call.invocation.args = Json::object();
  } else if (args->is_object() && args->size() == 1 && args->contains("__bytes__") &&
             (*args)["__bytes__"].is_string()) {
    // Reached only when "__bytes__" is the sole key and holds a string; with a second key the
    // object is passed on as ordinary arguments.
    ASSIGN_OR_RETURN(auto bytes, decode_base64((*args)["__bytes__"].get<std::string>()));
    call.invocation.bytes = std::move(bytes);
    call.invocation.args = nullptr;
  } else {
    // Checked before the copy below, which recurses once per level.
    if (nests_deeper_than(*args, kMaxJsonDepth))
      return make_error("invalid bridge message: arguments: " + json_too_deep_text());
    call.invocation.args = *args;
  }
  return call;
}

Json reply_message(const PageCall& call, const Reply& reply) {
  // reply.ok selects id and payload together: with callback 7 and error 8, a failure goes to 8
  // with the error text.
  return Json{{"type", "reply"},
              {"callback", reply.ok ? call.callback : call.error},
              {"payload", reply.ok ? reply.value : Json(reply.error)}};
}

Json event_message(std::string_view event, std::uint64_t listener_id, std::uint64_t handler,
                   const Json& payload) {
  return Json{{"type", "event"},
              {"event", event},
              {"id", listener_id},
              {"handler", handler},
              {"payload", payload}};
}

Json channel_message(std::uint32_t channel, std::uint64_t index, const Json& message) {
  return Json{{"type", "channel"}, {"id", channel}, {"index", index}, {"message", message}};
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Explicit ASCII ranges keep the result independent of the locale; "a.b" is refused for its
    // dot.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace quorvel::shell
