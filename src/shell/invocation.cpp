/*
 * Hands a command's single answer to its callback: both settle overloads lead to resolve or
 * reject, these to answer, and a non-empty deliver_ marks an answer still owed.
 */
#include "shell/invocation.h"

namespace quorvel::shell {

Responder::Responder(std::string command, Deliver deliver)
    : command_(std::move(command)), deliver_(std::move(deliver)) {}

Responder::Responder(Responder&& other) noexcept
    : command_(std::move(other.command_)), deliver_(std::move(other.deliver_)) {
  // A moved-from std::function may still hold its target, and the source's destructor would then
  // reject a call that now belongs to this object.
  other.deliver_ = nullptr;
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (deliver_) reject("command " + command_ + " ended without an answer");
    command_ = std::move(other.command_);
    deliver_ = std::move(other.deliver_);
    other.deliver_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  if (deliver_) reject("command " + command_ + " ended without an answer");
}

void Responder::resolve(Json value) {
  answer(Reply::success(std::move(value)));
}

void Responder::reject(std::string error) {
  answer(Reply::failure(std::move(error)));
}

void Responder::settle(Result<Json> result) {
  if (result) {
    resolve(std::move(*result));
  } else {
    reject(result.error());
  }
}

void Responder::settle(const Result<void>& result) {
  if (result) {
    resolve(nullptr);
  } else {
    reject(result.error());
  }
}

void Responder::answer(Reply reply) {
  if (!deliver_) return;
  // The member is emptied before the call, so an answer given from inside the callback returns at
  // the check above.
  Deliver deliver = std::move(deliver_);
  deliver_ = nullptr;
  deliver(std::move(reply));
}

}  // namespace quorvel::shell
