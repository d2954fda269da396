/*
 * Ties libnotify's process-wide start and stop to the life of one object and sends notifications
 * in between. The outcome of the start is kept in initialised_, which decides both whether show
 * may use the library and whether the destructor shuts it down.
 */
#include "shell/gtk/desktop_notifier.h"

#include <libnotify/notify.h>

// libnotify declares no cleanup for its object type.
G_DEFINE_AUTOPTR_CLEANUP_FUNC(NotifyNotification, g_object_unref)

namespace quorvel::shell::gtk {

DesktopNotifier::DesktopNotifier(const std::string& app_name)
    : initialised_(notify_init(app_name.c_str()) != FALSE) {}

DesktopNotifier::~DesktopNotifier() {
  if (initialised_) notify_uninit();
}

Result<void> DesktopNotifier::show(const std::string& title, const std::string& body,
                                   const std::string& icon_name) const {
  if (!initialised_) return make_error("notifications are not available: libnotify did not start");
  // An empty body or icon is passed as null, which libnotify takes as absent.
  g_autoptr(NotifyNotification) notification =
      notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                              icon_name.empty() ? nullptr : icon_name.c_str());
  g_autoptr(GError) error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    return make_error(std::string("failed to show notification: ") +
                      (error ? error->message : "unknown error"));
  }
  return {};
}

}  // namespace quorvel::shell::gtk
