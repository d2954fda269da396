/*
 * Builds the quick-capture state and loads and saves the user's choice. Loading runs from the file
 * through read_quick_capture_choice to the text rule, and whatever cannot be read as a clear
 * choice counts as enabled. Copies of the state share their cells, so a change made through one is
 * seen by the others.
 */
#include "lib/quick_capture/state.h"

#include "common/json_text.h"
#include "lib/file_write.h"
#include "lib/strict_json.h"

namespace quorvel::lib {

QuickCaptureState make_quick_capture_state(const std::filesystem::path& data_dir) {
  QuickCaptureState state;
  state.settings_path = data_dir / kQuickCaptureFileName;
  state.enabled = GuardedCell<bool>(read_quick_capture_choice(state.settings_path));
  // Starts false whatever the saved choice; apply_quick_capture_registration closes the gap.
  state.registered = GuardedCell<bool>(false);
  return state;
}

// {"enabled": false} and [false] give false; {}, [false, false] and {"enabled": 0} give true.
// Other keys are skipped.
bool quick_capture_choice_from_text(std::string_view text) {
  using json::Node;
  auto root = json::parse(text);
  if (!root) return true;
  const Node* choice = nullptr;
  if (root->kind == Node::Kind::Object) {
    for (const auto& [name, value] : root->members) {
      if (name != "enabled") continue;
      if (choice) return true;  // the key twice makes the file invalid
      choice = &value;
    }
  } else if (root->kind == Node::Kind::Array && root->items.size() == 1) {
    choice = &root->items[0];
  } else {
    return true;
  }
  if (!choice) return true;
  if (choice->kind == Node::Kind::Bool) return choice->boolean;
  return true;  // null, or a value of another kind (invalid): the default
}

bool read_quick_capture_choice(const std::filesystem::path& settings_path) {
  auto file = read_text_file(settings_path);
  // A missing file ends here too, so a first start has the shortcut enabled.
  if (!file.ok) return true;
  return quick_capture_choice_from_text(file.text);
}

bool quick_capture_enabled(const GuardedCell<bool>& enabled) {
  auto guard = enabled.lock();
  if (guard.poisoned()) return true;
  return guard.value();
}

Result<void> persist_quick_capture_settings(const std::filesystem::path& settings_path,
                                            bool enabled) {
  // A bare file name has an empty parent path, for which there is no folder to create.
  if (settings_path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(settings_path.parent_path(), ec);
    if (ec)
      return make_error("failed to prepare quick capture settings: " + os_error_text(ec.value()));
  }
  // The 2 is the indent width, which puts the key on a line of its own between the braces.
  auto text = json_text(nlohmann::ordered_json{{"enabled", enabled}}, 2);
  if (!text) return make_error("failed to persist quick capture settings: " + text.error());
  auto written = write_file_atomically(settings_path, *text);
  if (!written) return make_error("failed to persist quick capture settings: " + written.error());
  return {};
}

}  // namespace quorvel::lib
