// What the program needs of the GTK backend to start, without GTK's own headers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/backend.h"

namespace quorvel::shell::gtk {

struct GtkBackendOptions {
  // Let WebKitWebDriver drive the app. Whole-app tests only (see automation_switch.h).
  bool automation = false;
  // Extra document-start scripts for our pages, after the plug-ins' (start-up benchmark).
  std::vector<std::string> page_scripts;
};

// Opens the display (once per process; again is a no-op). The error says there is none.
Result<void> open_display();

// The GTK backend, on the display open_display opens.
Result<std::unique_ptr<Backend>> make_gtk_backend(GtkBackendOptions options);

}  // namespace quorvel::shell::gtk
