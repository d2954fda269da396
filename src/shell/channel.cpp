#include "shell/channel.h"

#include <atomic>

#include "shell/app.h"
#include "shell/bridge.h"

namespace quorvel::shell {

Channel::Channel(App& app, std::string window, std::uint32_t id)
    : app_(&app),
      window_(std::move(window)),
      id_(id),
      next_index_(std::make_shared<std::uint64_t>(0)) {}

Result<Channel> Channel::from_json(App& app, std::string window, const Json& value) {
  if (value.is_object()) {
    auto it = value.find("__channel__");
    if (it != value.end()) {
      auto id = as_unsigned(*it);
      if (id && *id <= UINT32_MAX)
        return Channel(app, std::move(window), static_cast<std::uint32_t>(*id));
    }
  }
  return make_error("invalid channel: expected {\"__channel__\": id}");
}

void Channel::send(Json message) const {
  // The index is taken on the main thread so messages keep their send order per thread and
  // one sequence overall.
  App* app = app_;
  auto counter = next_index_;
  app->run_on_main([app, counter, window = window_, id = id_, message = std::move(message)] {
    app->backend().post_to_page(window, channel_message(id, (*counter)++, message));
  });
}

}  // namespace quorvel::shell
