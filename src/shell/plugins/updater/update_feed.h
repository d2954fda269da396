// The update feed "latest.json":
//
//   {
//     "version": "0.7.0",                       semantic version of the release
//     "notes": "What changed",                  optional
//     "pub_date": "2026-12-01T10:00:00Z",       optional, RFC 3339
//     "platforms": {
//       "linux-x86_64": {
//         "url": "https://.../quorvel",          the new executable itself
//         "signature": "dW50cnVzdGVk..."         base64 of its ".minisig" file
//       }
//     }
//   }
//
// Platform keys are "linux-" plus the CPU ("x86_64", "aarch64", ...). Publishing a release:
// `minisign -S -s release.key -m quorvel` (pre-hashed; `-l` for the legacy form), then put
// `base64 -w0 quorvel.minisig` into "signature".
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/plugins/updater/version.h"

namespace quorvel::shell::plugins::updater {

struct UpdateRelease {
  std::string version_text;
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // base64 of the ".minisig" file
  nlohmann::json raw;     // the whole feed, as the page may want it
};

// The feed's platform key for the machine this program was built for.
std::string current_platform_key();

Result<UpdateRelease> parse_update_feed(std::string_view json_text, std::string_view platform_key);

}  // namespace quorvel::shell::plugins::updater
