// System-wide shortcuts through keybinder (X11 key grabs). Accelerators in GTK's form,
// e.g. "<Ctrl><Shift>space". A combination held down fires once: the X server's auto-repeat
// sends further presses with no release between them, and only the key's release rearms it.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"

namespace quorvel::shell::gtk {

class GlobalHotkeys {
 public:
  GlobalHotkeys();
  ~GlobalHotkeys();
  GlobalHotkeys(const GlobalHotkeys&) = delete;
  GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

  // Grabs the accelerator for the whole display; fails when another program holds it.
  Result<void> bind(const std::string& accelerator, std::function<void()> on_pressed);
  void unbind(const std::string& accelerator);

 private:
  struct Binding {
    std::function<void()> on_pressed;
    std::vector<unsigned> keycodes;  // every key that types the main key
    bool held = false;               // pressed and not yet released
  };

  static void on_key(const char* keystring, void* self);
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  std::map<std::string, Binding> bindings_;
};

}  // namespace quorvel::shell::gtk
