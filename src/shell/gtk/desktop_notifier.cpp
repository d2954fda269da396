#include "shell/gtk/desktop_notifier.h"

#include <libnotify/notify.h>

namespace quorvel::shell::gtk {

DesktopNotifier::DesktopNotifier(const std::string& app_name)
    : initialised_(notify_init(app_name.c_str()) != FALSE) {}

DesktopNotifier::~DesktopNotifier() {
  if (initialised_) notify_uninit();
}

Result<void> DesktopNotifier::show(const std::string& title, const std::string& body,
                                   const std::string& icon_name) const {
  if (!initialised_) return make_error("notifications are not available: libnotify did not start");
  NotifyNotification* notification =
      notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                              icon_name.empty() ? nullptr : icon_name.c_str());
  GError* error = nullptr;
  const bool shown = notify_notification_show(notification, &error) != FALSE;
  g_object_unref(notification);
  if (!shown) {
    std::string text = "failed to show notification: ";
    text += error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return make_error(std::move(text));
  }
  return {};
}

}  // namespace quorvel::shell::gtk
