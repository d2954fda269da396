#include "shell/channel.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "shell/app.h"
#include "shell/bridge.h"

namespace quorvel::shell {

Channel::Channel(App& app, std::string window, std::uint32_t id)
    : app_(&app),
      window_(std::move(window)),
      id_(id),
      next_index_(std::make_shared<std::uint64_t>(0)) {}

namespace {

// The id of a channel argument: the page's "__CHANNEL__:<id>" or a native {"__channel__": id}.
std::optional<std::uint64_t> channel_id(const Json& value) {
  if (value.is_string()) {
    constexpr std::string_view kPrefix = "__CHANNEL__:";
    const auto& text = value.get_ref<const std::string&>();
    if (!text.starts_with(kPrefix) || text.size() == kPrefix.size()) return std::nullopt;
    std::uint64_t id = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data() + kPrefix.size(), end, id);
    if (error != std::errc() || stop != end) return std::nullopt;
    return id;
  }
  if (value.is_object()) {
    if (auto it = value.find("__channel__"); it != value.end()) return as_unsigned(*it);
  }
  return std::nullopt;
}

}  // namespace

Result<Channel> Channel::from_json(App& app, std::string window, const Json& value) {
  auto id = channel_id(value);
  if (!id || *id > UINT32_MAX) {
    return make_error("invalid channel: expected \"__CHANNEL__:<id>\" or {\"__channel__\": id}");
  }
  return Channel(app, std::move(window), static_cast<std::uint32_t>(*id));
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
