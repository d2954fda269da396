// The application builder: the managed states, the plug-ins in their fixed order, the
// command handler and the setup hook. Used by the entry function and by quorvel-invoke.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "shell/env_switches.h"

namespace quorvel::app {

quorvel::shell::Builder build_app(const std::filesystem::path& data_dir);

// Runs once when the event loop is ready; only a database failure is an error.
Result<void> setup_app(quorvel::shell::App& app);

// QUORVEL_DISABLE_UPDATER holding exactly "1" or "true" in any letter case.
bool updater_disabled(const quorvel::shell::EnvSwitches& switches);

}  // namespace quorvel::app
