/*
 * Looks up plug-in settings and window definitions, reporting a miss as JSON null or a null
 * pointer.
 */
#include "shell/context.h"

namespace quorvel::shell {

const Json& AppContext::plugin_config(std::string_view key) const {
  // Static because callers receive a reference to it.
  static const Json kNone = nullptr;
  auto it = plugins.find(std::string(key));
  return it == plugins.end() ? kNone : *it;
}

const WindowDefinition* AppContext::window_definition(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

}  // namespace quorvel::shell
