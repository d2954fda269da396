// One command call as the bridge hands it on, and its one-shot reply channel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/json.h"
#include "shell/permissions.h"

namespace quorvel::shell {

struct Invocation {
  std::string command;  // exactly as sent: "get_tasks", "plugin:window|show", ...
  Json args;            // any JSON value; normally an object of camel-case keys
  // Set when the page sent raw bytes instead of JSON; `args` is then null.
  std::optional<std::vector<std::uint8_t>> bytes;
  Caller caller;  // calling window, web view and page origin
};

// The single answer to a call: a JSON value, or an error text that rejects the page's promise.
struct Reply {
  bool ok = true;
  Json value;         // when ok
  std::string error;  // when not ok

  static Reply success(Json v) { return Reply{true, std::move(v), {}}; }
  static Reply failure(std::string text) { return Reply{false, nullptr, std::move(text)}; }
};

// Takes exactly one answer. Move-only; may be moved to another thread and answered there (the
// shell delivers the reply on the main thread). A second answer is ignored. A responder
// destroyed without an answer rejects the call with "command {name} ended without an answer",
// so no page promise is ever left pending.
class Responder {
 public:
  using Deliver = std::function<void(Reply)>;

  Responder() = default;
  Responder(std::string command, Deliver deliver);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(Json value);
  void reject(std::string error);
  void answer(Reply reply);
  // Resolves with the value (null for Result<void>) or rejects with the error text.
  void settle(Result<Json> result);
  void settle(const Result<void>& result);
  bool answered() const { return !deliver_; }

 private:
  std::string command_;
  Deliver deliver_;
};

}  // namespace quorvel::shell
