// "plugin:opener|{command}": hands URLs and files to the system's default handlers.
//   open_url {url, with?} -> null     only URLs the opener's scope allows ("mailto:*", "tel:*",
//                                     "http://*", "https://*"); others: "not allowed to open
//                                     url {url}"
//   open_path {path, with?} -> null   opens an existing file or folder
//   reveal_item_in_dir {paths: [text]} or {path} -> null
//                                     shows existing absolute paths in the file manager
//                                     (org.freedesktop.FileManager1.ShowItems, asked without
//                                     blocking, 2 s at most); the first one's parent folder
//                                     goes to the default handler when none answers
// The page script takes link clicks that want a new window and hands them to open_url.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel::shell::plugins::opener {

// The document-start script that routes new-window link clicks to open_url.
std::string link_script();

std::unique_ptr<Plugin> create();

}  // namespace quorvel::shell::plugins::opener
