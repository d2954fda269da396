// Collects what the application is made of, then builds the App on a backend with the context.
//
//   shell::Builder builder = shell::default_builder();   // core plug-ins first
//   builder.manage<AppPaths>(AppPaths{dir});
//   builder.plugin(plugins::notification::create());
//   builder.invoke_handler(handler).setup(setup_app);
//   auto app = std::move(builder).build(std::move(context), std::move(backend));
//   if (!app) shell::fatal_stop(shell::run_failed_message(app.error()));
//   (*app)->set_restart_argv({argv, argv + argc});
//   return (*app)->run();
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/result.h"
#include "shell/app.h"
#include "shell/backend.h"
#include "shell/context.h"
#include "shell/plugin.h"
#include "shell/state_registry.h"

namespace quorvel::shell {

class Builder {
 public:
  Builder() = default;
  Builder(Builder&&) = default;
  Builder& operator=(Builder&&) = default;

  // Once per type; a second registration stops the process (StateRegistry).
  template <typename T, typename... Args>
  T& manage(Args&&... args) {
    return states_.manage<T>(std::forward<Args>(args)...);
  }
  template <typename T>
  T* try_state() const {
    return states_.try_get<T>();
  }

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  // Puts `wrap(current handler)` in place of the handler (benchmarks time page calls this way).
  Builder& wrap_invoke_handler(const std::function<InvokeHandler(InvokeHandler)>& wrap);
  Builder& setup(SetupHook hook);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

  // Attaches the backend, then initialises the plug-ins in order; a plug-in that fails makes
  // the build fail with "failed to initialise plugin {name}: {text}". Consumes the builder.
  Result<std::unique_ptr<App>> build(AppContext context, std::unique_ptr<Backend> backend) &&;

 private:
  StateRegistry states_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
};

}  // namespace quorvel::shell
