/*
 * Lets the page close an object in the app's shared resource table by its id, rejecting ids that
 * name nothing.
 */
#include "shell/plugins/resources/resources_plugin.h"

#include "shell/plugins/args.h"
#include "shell/plugins/resources/resource_table.h"

namespace quorvel::shell::plugins::resources {
namespace {

class ResourcesPlugin : public Plugin {
 public:
  std::string_view name() const override { return "resources"; }

  // Creates the table at start-up, so later calls find it already managed.
  Result<void> initialize(App& app) override {
    (void)resource_table(app);
    return {};
  }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    if (call.command != "close") return false;
    auto rid = unsigned_arg(call, "rid");
    if (!rid) {
      responder.reject(rid.error());
      return true;
    }
    // The range test must precede the cast: 4294967297 would otherwise narrow to 1 and close
    // another resource.
    if (*rid > UINT32_MAX || !resource_table(app).close(static_cast<std::uint32_t>(*rid))) {
      responder.reject("resource " + std::to_string(*rid) + " not found");
      return true;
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
