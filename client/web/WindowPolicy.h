// Carries out the site policy on the page's view and on every window the page opens: vetoes
// navigations, hands outside addresses to the desktop browser, opens and reuses client windows
// by name, saves downloads, and shows a page of ours where a window's load failed. Where the
// home frame's own page takes the frame to another site, the site goes to the window to be shown
// in a view of its own over the frame.
#pragma once

#include "SitePolicy.h"

#include <functional>
#include <gtk/gtk.h>
#include <list>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace drayko::client {

class WindowPolicy {
 public:
  // Watches `mainView`, the view of the page inside `mainWindow`. `homeFrameLeft` gets the
  // outside address the home frame's page went to, which the frame itself may not show.
  WindowPolicy(SitePolicy policy, WebKitWebView* mainView, GtkWindow* mainWindow,
               std::function<void(const std::string&)> homeFrameLeft);
  ~WindowPolicy();
  WindowPolicy(const WindowPolicy&) = delete;
  WindowPolicy& operator=(const WindowPolicy&) = delete;

  // The home frame's page is being left (its beforeunload), or the frame shows a new document.
  void OnHomeFrameLeaving();
  void OnHomeFrameShown();

 private:
  // The page's view or a window it opened.
  struct Slot {
    WindowPolicy* owner = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;  // for opened windows: ours, destroyed with the slot
    std::string name;             // the window name the page opened it under
    bool mainView = false;
    bool committed = false;       // has shown something of its own
    bool downloadOnly = false;    // its first response became a download
    bool scrollbars = true;
  };

  void Watch(Slot* slot);
  gboolean OnDecidePolicy(Slot* slot, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  GtkWidget* OnCreate(WebKitNavigationAction* action);
  void OnDownloadStarted(WebKitDownload* download);
  void OnReadyToShow(Slot* slot);
  void OnLoadChanged(Slot* slot, WebKitLoadEvent event);
  gboolean OnLoadFailed(Slot* slot, const char* uri, GError* error);
  void CloseLater(Slot* slot);
  void Forget(Slot* slot);

  SitePolicy m_policy;
  GtkWindow* m_mainWindow;
  std::function<void(const std::string&)> m_homeFrameLeft;
  gint64 m_homeLeavingSince = 0;  // monotonic µs; 0 while the home frame stays on its page
  Slot m_main;
  std::list<std::unique_ptr<Slot>> m_opened;
};

}  // namespace drayko::client
