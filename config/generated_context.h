// What tools/context_gen writes from this folder's files.
#pragma once

#include "shell/permissions.h"

namespace quorvel::config::generated {

// app.json, validated and compacted.
const char* app_config_json();
// The capability resolved against the plug-in manifests.
quorvel::shell::PermissionTables permission_tables();

}  // namespace quorvel::config::generated
