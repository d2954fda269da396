// Global-shortcut accelerators such as "Ctrl+Shift+Space": parsed once, compared and handed to
// the backend in one canonical form.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::shell {

struct Accelerator {
  bool ctrl = false;  // also "Control", "CmdOrCtrl", "CommandOrControl"
  bool shift = false;
  bool alt = false;    // also "Option"
  bool super = false;  // also "Super", "Meta", "Cmd", "Command"
  std::string key;     // canonical key name: "A".."Z", "0".."9", "F1".."F24", "Space", "Enter",
                       // "Tab", "Escape", "Backspace", "Delete", "Insert", "Home", "End",
                       // "PageUp", "PageDown", "Up", "Down", "Left", "Right", or one punctuation
                       // character

  // "Ctrl+Shift+Alt+Super+Key" with only the modifiers that are set.
  std::string to_string() const;

  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Case-insensitive; error "invalid shortcut {text}: {why}".
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace quorvel::shell
