// The tray icon as the desktops of today show it, X11 and Wayland alike: an
// org.kde.StatusNotifierItem on the session bus, registered with the desktop's
// org.kde.StatusNotifierWatcher, its menu a com.canonical.dbusmenu object. Once added, the
// item is registered again with every watcher that comes after, so a restarted panel shows it
// again.
#pragma once

#include "GObjectPtr.h"
#include "TrayMenu.h"

#include <functional>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <string>

namespace drayko::client {

class StatusNotifierItem {
 public:
  // `icon` (may be null) is the item's picture; `onCommand` receives Activate (a left click) as
  // Show and the menu's choices.
  StatusNotifierItem(GdkPixbuf* icon, std::function<void(TrayCommand)> onCommand);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // A watcher runs and a host that shows items has told it so.
  bool Available() const { return !m_watcher.empty() && m_hostRegistered; }

  // Puts the item on the bus and registers it with the watcher; later calls change nothing.
  void Add();

 private:
  void OnWatcherAppeared(const char* owner);
  void OnWatcherVanished();
  void Register();
  void OnItemCall(const char* method, GDBusMethodInvocation* invocation);
  void OnMenuCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* ItemProperty(const char* name) const;
  GVariant* MenuProperty(const char* name) const;

  GObjectPtr<GDBusConnection> m_bus;
  GObjectPtr<GdkPixbuf> m_icon;
  std::function<void(TrayCommand)> m_onCommand;
  GObjectPtr<GCancellable> m_cancel;  // calls still on their way when the item goes
  std::string m_name;                 // the item's own bus name
  std::string m_watcher;              // the watcher's unique name while one runs
  bool m_hostRegistered = false;
  bool m_added = false;
  bool m_nameOwned = false;
  guint m_watcherWatch = 0;
  guint m_hostSignal = 0;
  guint m_itemObject = 0;
  guint m_menuObject = 0;
  guint m_nameOwner = 0;
};

}  // namespace drayko::client
