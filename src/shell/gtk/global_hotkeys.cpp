/*
 * Turns key grabs into one call per key press. keybinder reports presses to on_key, which looks up
 * the binding by its accelerator text, marks it held and runs its handler; a filter on the root
 * window sees the releases and clears the mark. Both callbacks get the object as a plain pointer,
 * so the destructor takes them off again before the bindings go.
 */
#include "shell/gtk/global_hotkeys.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <algorithm>

namespace quorvel::shell::gtk {
namespace {

// Several physical keys can type the same symbol, and a release event names only the physical key,
// so all their codes are collected. The list is empty if the keymap has none.
std::vector<unsigned> keycodes_of(guint key) {
  std::vector<unsigned> keycodes;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), key,
                                        &keys, &count)) {
    for (gint i = 0; i < count; ++i) keycodes.push_back(keys[i].keycode);
    g_free(keys);
  }
  return keycodes;
}

GdkWindow* root_window() {
  return gdk_get_default_root_window();
}

}  // namespace

GlobalHotkeys::GlobalHotkeys() {
  keybinder_init();
  // The grab sends the key's release to us as well; keybinder only looks at presses.
  gdk_window_add_filter(root_window(), &GlobalHotkeys::on_root_event, this);
}

GlobalHotkeys::~GlobalHotkeys() {
  gdk_window_remove_filter(root_window(), &GlobalHotkeys::on_root_event, this);
  for (const auto& entry : bindings_) keybinder_unbind(entry.first.c_str(), &GlobalHotkeys::on_key);
}

Result<void> GlobalHotkeys::bind(const std::string& accelerator, std::function<void()> on_pressed) {
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
  if (key == 0) return make_error("the key of " + accelerator + " is not known to GTK");
  // Binding the same text again swaps the handler and makes no second grab; the key codes and the
  // held mark stay as they were.
  if (auto it = bindings_.find(accelerator); it != bindings_.end()) {
    it->second.on_pressed = std::move(on_pressed);
    return {};
  }
  if (!keybinder_bind(accelerator.c_str(), &GlobalHotkeys::on_key, this)) {
    return make_error("the shortcut is already taken by another program");
  }
  bindings_.emplace(accelerator, Binding{std::move(on_pressed), keycodes_of(key)});
  return {};
}

void GlobalHotkeys::unbind(const std::string& accelerator) {
  auto it = bindings_.find(accelerator);
  if (it == bindings_.end()) return;
  keybinder_unbind(accelerator.c_str(), &GlobalHotkeys::on_key);
  bindings_.erase(it);
}

void GlobalHotkeys::on_key(const char* keystring, void* self) {
  auto* hotkeys = static_cast<GlobalHotkeys*>(self);
  auto it = hotkeys->bindings_.find(keystring ? keystring : "");
  if (it == hotkeys->bindings_.end() || it->second.held) return;
  // Marked before the handler runs, so repeated presses stop at the check above: press, repeat,
  // repeat gives one call.
  it->second.held = true;
  auto handler = it->second.on_pressed;  // a copy: the handler may unbind itself
  handler();
}

GdkFilterReturn GlobalHotkeys::on_root_event(GdkXEvent* xevent, GdkEvent* /*event*/,
                                             gpointer self) {
  const auto* x = reinterpret_cast<const XEvent*>(xevent);
  if (x->type == KeyRelease) {
    // The modifiers may be let go first, so only the main key's release counts.
    for (auto& [accelerator, binding] : static_cast<GlobalHotkeys*>(self)->bindings_) {
      const auto& codes = binding.keycodes;
      if (std::find(codes.begin(), codes.end(), x->xkey.keycode) != codes.end()) {
        // Each binding on this key is rearmed, whatever its modifiers: releasing space clears both
        // "<Ctrl>space" and "<Alt>space".
        binding.held = false;
      }
    }
  }
  // The event is only watched; GDK and the other filters still get it.
  return GDK_FILTER_CONTINUE;
}

}  // namespace quorvel::shell::gtk
