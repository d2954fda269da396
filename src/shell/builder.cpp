/*
 * Gathers plug-ins, managed states, the invoke handler and the setup hook, then moves them into a
 * new App, so a builder is good for one build.
 */
#include "shell/builder.h"

namespace quorvel::shell {

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::wrap_invoke_handler(const std::function<InvokeHandler(InvokeHandler)>& wrap) {
  // The wrapper receives an empty function if no handler was set before; a later invoke_handler
  // call discards the wrapping.
  invoke_handler_ = wrap(std::move(invoke_handler_));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(AppContext context,
                                            std::unique_ptr<Backend> backend) && {
  if (!backend) return make_error("no backend given");
  auto app = std::make_unique<App>(std::move(context), std::move(backend), std::move(states_),
                                   std::move(invoke_handler_), std::move(setup_));
  for (auto& plugin : plugins_) {
    // An early return here destroys the app along with the plug-ins already added.
    RETURN_IF_ERROR(app->add_plugin(std::move(plugin)));
  }
  plugins_.clear();
  return app;
}

}  // namespace quorvel::shell
