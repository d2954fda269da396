// Resolution of the capability against the plug-in manifests, done at build time.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "shell/json.h"
#include "shell/permissions.h"

namespace quorvel::tools {

// Manifest files: {"name", "commands", "default", "permissions"?}. Every command gets the pair
// "allow-{command}" / "deny-{command}" ("_" written "-"); "permissions" adds the others.
Result<shell::PluginManifest> read_manifest(const shell::Json& manifest);

// Capability: {"local", "remote": {"urls"}, "windows", "webviews", "permissions"}.
// Permission names are "{manifest}:{id}"; sets expand recursively; a permission that allows no
// command contributes its scope as its plug-in's global scope.
Result<shell::PermissionTables> resolve_permissions(const std::vector<shell::Json>& manifests,
                                                    const shell::Json& capability);

}  // namespace quorvel::tools
