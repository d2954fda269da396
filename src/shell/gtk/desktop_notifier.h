// System notifications through libnotify (org.freedesktop.Notifications).
#pragma once

#include <string>

#include "common/result.h"

namespace quorvel::shell::gtk {

class DesktopNotifier {
 public:
  explicit DesktopNotifier(const std::string& app_name);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows one notification; fails when no notification service answers.
  Result<void> show(const std::string& title, const std::string& body,
                    const std::string& icon_name) const;

 private:
  bool initialised_ = false;
};

}  // namespace quorvel::shell::gtk
