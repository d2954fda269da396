// One JSON type for the whole shell: values that cross the bridge, plug-in settings, events.
#pragma once

#include <nlohmann/json.hpp>

namespace quorvel::shell {

using Json = nlohmann::json;

}  // namespace quorvel::shell
