// The tray icon: whichever the desktop shows. A StatusNotifierItem where the session bus has a
// watcher (the desktops of today, Wayland included), else the XEmbed icon where an X tray runs.
// Where neither is there, the icon cannot be added and the window must stay reachable some
// other way.
#pragma once

#include "GObjectPtr.h"
#include "StatusNotifierItem.h"
#include "TrayMenu.h"

#include <functional>
#include <gtk/gtk.h>

namespace drayko::client {

class TrayIcon {
 public:
  // `icon` (may be null) is icon 128; `onCommand` receives a left click on the icon as Show and
  // the menu's choices.
  TrayIcon(GdkPixbuf* icon, std::function<void(TrayCommand)> onCommand);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Shows the icon in the tray the desktop has now and keeps it there; false when there is none,
  // so that a window hidden now could not be brought back.
  bool Add();

 private:
  void AddXEmbed();
  void ShowXEmbedMenu();

  GObjectPtr<GdkPixbuf> m_icon;
  std::function<void(TrayCommand)> m_onCommand;
  StatusNotifierItem m_item;
  GObjectPtr<GtkStatusIcon> m_xembed;  // once made
};

}  // namespace drayko::client
