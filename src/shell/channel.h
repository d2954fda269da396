// Channels: a page-side callback to which native code streams messages (updater progress).
// The page passes a channel as the argument value "__CHANNEL__:N" (its guest modules' JSON
// form; native callers may also write {"__channel__": N}); native code sends
// messages in order, each reaching the page as {"type": "channel", "id": N, "index": i,
// "message": ...} (bridge.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "shell/json.h"

namespace quorvel::shell {

class App;

class Channel {
 public:
  // Parses a channel argument; error "invalid channel: expected ...".
  static Result<Channel> from_json(App& app, std::string window, const Json& value);

  std::uint32_t id() const { return id_; }
  const std::string& window() const { return window_; }

  // Sends one message; safe from any thread (delivered on the main thread, in send order).
  void send(Json message) const;

 private:
  Channel(App& app, std::string window, std::uint32_t id);

  App* app_;
  std::string window_;
  std::uint32_t id_;
  std::shared_ptr<std::uint64_t> next_index_;
};

}  // namespace quorvel::shell
