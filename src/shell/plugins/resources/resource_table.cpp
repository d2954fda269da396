#include "shell/plugins/resources/resource_table.h"

#include "shell/app.h"

namespace quorvel::shell::plugins::resources {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const std::uint32_t id = next_id_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

bool ResourceTable::close(std::uint32_t id) {
  std::shared_ptr<Resource> closing;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  auto it = resources_.find(id);
  if (it == resources_.end()) return false;
  closing = std::move(it->second);
  resources_.erase(it);
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

ResourceTable& resource_table(App& app) {
  if (auto* table = app.try_state<ResourceTable>()) return *table;
  return app.manage<ResourceTable>();
}

}  // namespace quorvel::shell::plugins::resources
