// The application context, built from the files of this folder at build time.
#pragma once

#include "shell/asset_table.h"
#include "shell/context.h"

namespace quorvel::config {

// The context with the given asset table (tests pass a fixture table). Pure: equal contexts on
// every call. A fixed text that fails to parse is a build fault and stops the process.
quorvel::shell::AppContext build_context(const quorvel::shell::AssetTable& assets);

// The application's context: build_context() with the embedded front end. Called once, on the
// entry function's context thread.
quorvel::shell::AppContext generate_context();

}  // namespace quorvel::config
