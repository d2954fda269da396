// System-wide shortcuts through keybinder (X11 key grabs). Accelerators in GTK's form,
// e.g. "<Ctrl><Shift>space".
#pragma once

#include <functional>
#include <map>
#include <string>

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
  static void on_key(const char* keystring, void* self);
  std::map<std::string, std::function<void()>> handlers_;
};

}  // namespace quorvel::shell::gtk
