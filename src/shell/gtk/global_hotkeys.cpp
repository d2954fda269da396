#include "shell/gtk/global_hotkeys.h"

#include <gtk/gtk.h>
#include <keybinder.h>

namespace quorvel::shell::gtk {

GlobalHotkeys::GlobalHotkeys() {
  keybinder_init();
}

GlobalHotkeys::~GlobalHotkeys() {
  for (const auto& entry : handlers_) keybinder_unbind(entry.first.c_str(), &GlobalHotkeys::on_key);
}

Result<void> GlobalHotkeys::bind(const std::string& accelerator, std::function<void()> on_pressed) {
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
  if (key == 0) return make_error("the key of " + accelerator + " is not known to GTK");
  if (auto it = handlers_.find(accelerator); it != handlers_.end()) {
    it->second = std::move(on_pressed);
    return {};
  }
  if (!keybinder_bind(accelerator.c_str(), &GlobalHotkeys::on_key, this)) {
    return make_error("the shortcut is already taken by another program");
  }
  handlers_.emplace(accelerator, std::move(on_pressed));
  return {};
}

void GlobalHotkeys::unbind(const std::string& accelerator) {
  auto it = handlers_.find(accelerator);
  if (it == handlers_.end()) return;
  keybinder_unbind(accelerator.c_str(), &GlobalHotkeys::on_key);
  handlers_.erase(it);
}

void GlobalHotkeys::on_key(const char* keystring, void* self) {
  auto* hotkeys = static_cast<GlobalHotkeys*>(self);
  auto it = hotkeys->handlers_.find(keystring ? keystring : "");
  if (it == hotkeys->handlers_.end()) return;
  auto handler = it->second;  // a copy: the handler may unbind itself
  handler();
}

}  // namespace quorvel::shell::gtk
