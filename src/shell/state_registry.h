// Managed states: one value per type, registered once and living until the process ends.
// Registering a type a second time is a programming error and stops the process (exit 101).
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "common/result.h"

namespace quorvel::shell {

// "state not managed for field `{key}` on command `{name}`. You must call `.manage()` before
// using this command"
std::string state_not_managed(std::string_view key, std::string_view command);

// Writes "state for type '{type}' is already managed" to standard error and exits 101.
[[noreturn]] void fatal_state_managed_twice(std::string_view type_name);

class StateRegistry {
 public:
  StateRegistry() = default;
  StateRegistry(StateRegistry&&) = default;
  StateRegistry& operator=(StateRegistry&&) = default;

  template <typename T, typename... Args>
  T& manage(Args&&... args) {
    auto holder = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *holder;
    std::unique_lock lock(*mutex_);
    auto [it, inserted] = states_.emplace(std::type_index(typeid(T)), std::move(holder));
    (void)it;
    if (!inserted) fatal_state_managed_twice(typeid(T).name());
    return ref;
  }

  template <typename T>
  T* try_get() const {
    std::shared_lock lock(*mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The state, or the missing-state text naming the argument key and the command.
  template <typename T>
  Result<T*> get_for(std::string_view key, std::string_view command) const {
    if (T* state = try_get<T>()) return state;
    return make_error(state_not_managed(key, command));
  }

 private:
  std::unique_ptr<std::shared_mutex> mutex_ = std::make_unique<std::shared_mutex>();
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace quorvel::shell
