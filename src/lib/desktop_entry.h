// The program's identity for system notifications on the desktop: the GLib program name
// and a freedesktop desktop entry named for the application identifier, which also owns
// the "quorvel" URL scheme. An existing entry is never touched.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace quorvel::lib {

struct DesktopEntryInfo {
  std::string identifier;    // "app.quorvel.desktop"
  std::string product_name;  // "Quorvel" when empty
  std::filesystem::path executable;
  std::filesystem::path applications_dir;  // $XDG_DATA_HOME/applications
};

std::string desktop_entry_text(const DesktopEntryInfo& info, const std::filesystem::path* icon);

// Writes "<identifier>.desktop" into the applications folder unless it exists.
Result<void> ensure_desktop_entry(const DesktopEntryInfo& info);

// Makes the desktop entry `desktop_id` the default handler of "x-scheme-handler/{scheme}" in
// the user's mimeapps.list, unless that file names a default for it already (the user's
// choice stays).
Result<void> ensure_scheme_handler(const std::filesystem::path& mimeapps_list,
                                   const std::string& desktop_id, const std::string& scheme);

// Sets the process identity, then makes sure the entry exists and handles the "quorvel"
// scheme, for the running executable.
Result<void> ensure_start_menu_shortcut(const std::string& identifier,
                                        const std::string& product_name);

}  // namespace quorvel::lib
