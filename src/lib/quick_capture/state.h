// Quick capture's shared state and its saved choice "quick-capture.json".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "lib/guarded_cell.h"

namespace quorvel::lib {

inline constexpr std::string_view kQuickCaptureFileName = "quick-capture.json";
inline constexpr std::string_view kQuickCaptureAccelerator = "Ctrl+Shift+Space";
inline constexpr std::string_view kQuickCaptureDisplayLabel = "Ctrl + Shift + Space";
inline constexpr std::string_view kQuickCapturePlatform = "windows";

struct QuickCaptureState {
  std::filesystem::path settings_path;
  GuardedCell<bool> enabled;     // the user's choice
  GuardedCell<bool> registered;  // the shortcut is registered right now
  std::string accelerator{kQuickCaptureAccelerator};
  std::string display_label{kQuickCaptureDisplayLabel};
  std::string platform{kQuickCapturePlatform};
};

// The state for a data directory, with the choice read from its file.
QuickCaptureState make_quick_capture_state(const std::filesystem::path& data_dir);

// The saved choice: true unless the file holds a valid {"enabled": false} (or [false]).
bool read_quick_capture_choice(const std::filesystem::path& settings_path);
// The same rule over the file's text.
bool quick_capture_choice_from_text(std::string_view text);

// The choice; a poisoned lock reads as true.
bool quick_capture_enabled(const GuardedCell<bool>& enabled);

// Writes {"enabled": value} in three lines, creating the folder first.
Result<void> persist_quick_capture_settings(const std::filesystem::path& settings_path,
                                            bool enabled);

}  // namespace quorvel::lib
