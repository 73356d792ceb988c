// The client's only window: borderless, filled by the web view that shows the page, with the
// tray icon, the window actions bound to the page's title block and the updater timer.
#pragma once

#include "Clipboard.h"
#include "PageNotifications.h"
#include "ReachBar.h"
#include "Downloads.h"
#include "GObjectPtr.h"
#include "OutsideSites.h"
#include "TrayIcon.h"
#include "UpdateCheck.h"
#include "WindowPolicy.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace drayko::client {

inline constexpr const char* kWindowTitle = "驰港拖车助手";
inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 690;
inline constexpr guint kUpdatePeriodMs = 10'800'000;
inline constexpr const char* kUpdaterFile = "update.exe";
// Caption of the library-style boxes: the application's name.
inline constexpr const char* kAppName = "drayko";

class CdraykoDlgAutoProxy;

class CdraykoDlg {
 public:
  struct Options {
    bool webDriverSession = false;  // let a WebKitWebDriver session drive the view
    guint updatePeriodMs = kUpdatePeriodMs;
  };

  explicit CdraykoDlg(const Options& options);
  ~CdraykoDlg();
  CdraykoDlg(const CdraykoDlg&) = delete;
  CdraykoDlg& operator=(const CdraykoDlg&) = delete;

  // Shows the window and runs until the dialog ends.
  void DoModal();

  void OnOK();             // minimise to the taskbar
  void OnCancel();         // end the program, or only hide while an automation client holds it
  void MinimizeToTray();   // tray icon, window hidden; iconified where no tray shows the icon
  void OnTrayShow();       // back from the tray or from the taskbar
  // Another start of the program brings the window up, raised and focused; `startupId` is that
  // start's startup notification id or activation token, if it had one.
  void Present(const std::string& startupId);
  void OnTimer();          // start the updater
  void OnMoveHtml();       // move the borderless window with the mouse

 private:
  friend class CdraykoDlgAutoProxy;  // the automation object links and unlinks itself

  void OnInitDialog();
  void PlaceInWorkArea();
  void CreateWebView();
  void OnPageMessage(const char* name);
  void OnWindowStateChanged(GdkEventWindowState* event);

  Options m_options;
  GtkWidget* m_window = nullptr;  // owned by GTK's toplevel list, destroyed in the destructor
  WebKitWebView* m_view = nullptr;
  GObjectPtr<WebKitWebContext> m_context;
  std::unique_ptr<TrayIcon> m_trayIcon;
  GObjectPtr<GdkPixbuf> m_hIcon;
  GMainLoop* m_loop = nullptr;
  guint m_timer = 0;
  bool m_selfIconify = false;  // our own minimise, as opposed to a window-manager request
  std::unique_ptr<WindowPolicy> m_windowPolicy;
  std::unique_ptr<Downloads> m_downloads;
  std::unique_ptr<Clipboard> m_clipboard;
  std::unique_ptr<PageNotifications> m_notifications;
  std::unique_ptr<CameUpReport> m_cameUp;
  std::unique_ptr<ReachBar> m_reachBar;
  std::unique_ptr<OutsideSites> m_outsideSites;
  CdraykoDlgAutoProxy* m_pAutoProxy = nullptr;  // the automation object while one is held; not owned
};

}  // namespace drayko::client
