#include "shell/plugins/resources/resources_plugin.h"

#include <limits>

#include "shell/app.h"
#include "shell/plugins/args.h"
#include "shell/plugins/resources/resource_table.h"

namespace quorvel::shell::plugins::resources {
namespace {

class ResourcesPlugin : public Plugin {
 public:
  std::string_view name() const override { return "resources"; }

  Result<void> initialize(App& app) override {
    resource_table(app);
    return {};
  }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    if (call.command != "close") return false;
    auto rid = unsigned_arg(call, "rid");
    if (!rid) return responder.reject(rid.error()), true;
    if (*rid > std::numeric_limits<std::uint32_t>::max() ||
        !resource_table(app).close(static_cast<std::uint32_t>(*rid))) {
      return responder.reject("resource id " + std::to_string(*rid) + " is invalid"), true;
    }
    responder.resolve(nullptr);
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> create() {
  return std::make_unique<ResourcesPlugin>();
}

}  // namespace quorvel::shell::plugins::resources
