// The page's desktop notifications (the web platform's Notification API). The permission belongs
// to the origin of the client's own page and to nothing else. Its notifications go to the
// desktop's notification service from here, so that they do not depend on the engine finding
// one; a click on one brings the window back, from the tray too, and then hands the click to the
// page.
#pragma once

#include "DesktopNotifications.h"
#include "GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <map>

namespace drayko::client {

class PageNotifications {
 public:
  // showWindow is called when the user clicks one of the page's notifications.
  PageNotifications(WebKitWebContext* context, WebKitWebView* view, const char* pageUri,
                    std::function<void()> showWindow);
  ~PageNotifications();
  PageNotifications(const PageNotifications&) = delete;
  PageNotifications& operator=(const PageNotifications&) = delete;

 private:
  void GrantPageOrigin();
  void Show(WebKitNotification* notification);
  void Shown(guint32 id, WebKitNotification* notification);
  void OnAction(guint32 id, const char* action);
  void Forget(guint32 id);
  static gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);

  WebKitWebContext* m_context;
  WebKitWebView* m_view;
  WebKitSecurityOrigin* m_pageOrigin;
  std::function<void()> m_showWindow;
  DesktopNotifications m_desktop;
  std::map<guint32, GObjectPtr<WebKitNotification>> m_shown;  // desktop id -> the page's notification
};

}  // namespace drayko::client
