// Objects the page holds by a numeric resource id (store files today), shared by the plug-ins
// that hand them out and by "plugin:resources|close". Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel::shell {
class App;
}

namespace quorvel::shell::plugins::resources {

class Resource {
 public:
  virtual ~Resource() = default;
  // Called when the page closes the resource.
  virtual void on_close() {}
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t rid) const;
  template <typename T>
  std::shared_ptr<T> get_as(std::uint32_t rid) const {
    return std::dynamic_pointer_cast<T>(get(rid));
  }
  // Drops the resource; false when the id names none.
  bool close(std::uint32_t rid);

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
  std::uint32_t next_ = 1;
};

// The app's table, registered as a managed state on first use (main thread).
ResourceTable& resource_table(App& app);

}  // namespace quorvel::shell::plugins::resources
