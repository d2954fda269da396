/*
 * Hands out numeric ids for shared objects and finds or drops them under one mutex. Ids count up
 * from 1, and closing one does not free its number for the next add.
 */
#include "shell/plugins/resources/resource_table.h"

#include "shell/app.h"

namespace quorvel::shell::plugins::resources {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const std::uint32_t rid = next_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  // The caller gets its own reference, so the object survives a close from another thread.
  return it == resources_.end() ? nullptr : it->second;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> resource;
  {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    if (it == resources_.end()) return false;
    resource = std::move(it->second);
    resources_.erase(it);
  }
  // Runs after the lock is released, so on_close may use the table without deadlocking.
  resource->on_close();
  return true;
}

ResourceTable& resource_table(App& app) {
  if (auto* table = app.try_state<ResourceTable>()) return *table;
  return app.manage<ResourceTable>();
}

}  // namespace quorvel::shell::plugins::resources
