// Native objects the page holds by number (for example a found update), until it closes them
// with "plugin:resources|close". Shared by the plug-ins as one managed state; thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel::shell {
class App;
}

namespace quorvel::shell::plugins::resources {

// Anything a plug-in hands out; destroyed when closed and no call still uses it.
class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  // The id the page uses for `resource`; ids start at 1 and are never reused.
  std::uint32_t add(std::shared_ptr<Resource> resource);

  // The resource if it is open and of type T.
  template <typename T>
  std::shared_ptr<T> get(std::uint32_t id) const {
    return std::dynamic_pointer_cast<T>(find(id));
  }

  // False when no open resource bears the id.
  bool close(std::uint32_t id);
  std::size_t size() const;

 private:
  std::shared_ptr<Resource> find(std::uint32_t id) const;

  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
  std::uint32_t next_id_ = 1;
};

// The app's table, registered on first use. Call on the main thread.
ResourceTable& resource_table(App& app);

}  // namespace quorvel::shell::plugins::resources
