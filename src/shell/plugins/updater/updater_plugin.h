// "plugin:updater|{command}":
//   check {timeout?}                  -> null when no newer release is published, else
//                                        {rid, currentVersion, version, date, body, rawJson}
//   download {rid, onEvent}           -> null once the package is downloaded and verified
//   install {rid}                     -> null once a downloaded package is installed
//   download_and_install {rid, onEvent} -> null once the package is verified and installed
// `rid` is the update handle from check (released with "plugin:resources|close"); onEvent is a
// channel receiving {"event":"Started","data":{"contentLength":N|null}}, then
// {"event":"Progress","data":{"chunkLength":N}}..., then {"event":"Finished"}.
// The feed endpoints and the minisign public key come from the context's "updater"
// configuration ({"endpoints": [url], "pubkey": base64}); network work runs off the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::updater {

// Test-only overrides; a default-constructed value is what the application uses.
struct UpdaterTestOptions {
  bool allow_loopback_http = false;
  std::filesystem::path install_target;
  std::optional<std::string> platform_key;
};

std::unique_ptr<Plugin> create(UpdaterTestOptions test_options = {});

}  // namespace quorvel::shell::plugins::updater
