// The desktop's notification service (org.freedesktop.Notifications on the session bus, the
// protocol libnotify speaks): shows notifications with actions, closes them, and tells of the
// user's clicks and of notifications that went away.
#pragma once

#include "GObjectPtr.h"

#include <gio/gio.h>

#include <functional>
#include <initializer_list>

namespace drayko::client {

class DesktopNotifications {
 public:
  // A click on one of a notification's actions ("default": on the notification itself).
  using OnAction = std::function<void(guint32 id, const char* action)>;
  // The notification is gone from the desktop, whatever closed it.
  using OnClosed = std::function<void(guint32 id)>;

  DesktopNotifications(OnAction onAction, OnClosed onClosed);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // False without a session bus: nothing can be shown.
  bool Available() const { return m_bus != nullptr; }

  // Asks the service to show a notification under the program's name and icon; `actions` alternates action keys and their labels.
  // `shown` receives the id the service gave it, the id later clicks and closes name. When the
  // service does not answer, or these notifications go before it does, `failed` is called
  // instead; then it must not use what may have gone with them.
  void Show(const char* summary, const char* body, std::initializer_list<const char*> actions,
            std::function<void(guint32 id)> shown, std::function<void()> failed);
  void Close(guint32 id);

 private:
  OnAction m_onAction;
  OnClosed m_onClosed;
  GObjectPtr<GDBusConnection> m_bus;
  GObjectPtr<GCancellable> m_cancel;  // replies still on their way when the notifications go
  guint m_actionSubscription = 0;
  guint m_closedSubscription = 0;
};

}  // namespace drayko::client
