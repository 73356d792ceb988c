#include "PageNotifications.h"

#include <cstdio>
#include <memory>

namespace drayko::client {
namespace {

// The action a notification service invokes for a click on the notification itself.
constexpr const char* kDefaultAction = "default";
// Marks on a page notification: the id the service gave it, and a close before that id came.
constexpr const char* kDesktopId = "drayko-desktop-id";
constexpr const char* kClosedEarly = "drayko-closed-early";

}  // namespace

PageNotifications::PageNotifications(WebKitWebContext* context, WebKitWebView* view, const char* pageUri,
                                     std::function<void()> showWindow)
    : m_context(WEBKIT_WEB_CONTEXT(g_object_ref(context))),
      m_view(WEBKIT_WEB_VIEW(g_object_ref(view))),
      m_pageOrigin(webkit_security_origin_new_for_uri(pageUri)),
      m_showWindow(std::move(showWindow)),
      m_desktop([this](guint32 id, const char* action) { OnAction(id, action); }, [this](guint32 id) { Forget(id); }) {
  // The grant travels with every web process the context starts, so it is given again for each.
  g_signal_connect(m_context, "initialize-notification-permissions",
                   G_CALLBACK(+[](WebKitWebContext*, gpointer self) {
                     static_cast<PageNotifications*>(self)->GrantPageOrigin();
                   }),
                   this);
  GrantPageOrigin();
  g_signal_connect(m_view, "permission-request", G_CALLBACK(OnPermissionRequest), this);
  g_signal_connect(m_view, "show-notification",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNotification* notification, gpointer self) -> gboolean {
                     static_cast<PageNotifications*>(self)->Show(notification);
                     return TRUE;
                   }),
                   this);
}

PageNotifications::~PageNotifications() {
  for (const auto& [id, notification] : m_shown) {
    g_signal_handlers_disconnect_by_data(notification.get(), this);
  }
  g_signal_handlers_disconnect_by_data(m_view, this);
  g_signal_handlers_disconnect_by_data(m_context, this);
  webkit_security_origin_unref(m_pageOrigin);
  g_object_unref(m_view);
  g_object_unref(m_context);
}

void PageNotifications::GrantPageOrigin() {
  GList* allowed = g_list_append(nullptr, m_pageOrigin);
  webkit_web_context_initialize_notification_permissions(m_context, allowed, nullptr);
  g_list_free(allowed);
}

// The page's origin never asks (it holds the permission from the start); whoever else asks, a
// frame of any site included, is refused. Other permissions keep the engine's own answer.
gboolean PageNotifications::OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return FALSE;
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

void PageNotifications::Show(WebKitNotification* notification) {
  if (!m_desktop.Available()) {
    std::fprintf(stderr, "drayko.exe: %s\n", webkit_notification_get_title(notification));
    return;
  }
  // The page may close the notification before the service has named it.
  g_signal_connect(notification, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer self) {
                     const guint32 id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(closed), kDesktopId));
                     if (id == 0) {
                       g_object_set_data(G_OBJECT(closed), kClosedEarly, GINT_TO_POINTER(1));
                       return;
                     }
                     auto* owner = static_cast<PageNotifications*>(self);
                     owner->m_desktop.Close(id);
                     owner->Forget(id);
                   }),
                   this);
  const char* body = webkit_notification_get_body(notification);
  const std::shared_ptr<WebKitNotification> kept(WEBKIT_NOTIFICATION(g_object_ref(notification)), g_object_unref);
  m_desktop.Show(
      webkit_notification_get_title(notification), body != nullptr ? body : "", {kDefaultAction, "打开"},
      [this, kept](guint32 id) { Shown(id, kept.get()); },
      // Only the pointer is compared: the owner may be gone when the call was cancelled.
      [owner = this, kept] { g_signal_handlers_disconnect_by_data(kept.get(), owner); });
}

void PageNotifications::Shown(guint32 id, WebKitNotification* notification) {
  if (g_object_get_data(G_OBJECT(notification), kClosedEarly) != nullptr) {
    g_signal_handlers_disconnect_by_data(notification, this);
    m_desktop.Close(id);
    return;
  }
  g_object_set_data(G_OBJECT(notification), kDesktopId, GUINT_TO_POINTER(id));
  m_shown[id].reset(WEBKIT_NOTIFICATION(g_object_ref(notification)));
}

void PageNotifications::OnAction(guint32 id, const char* action) {
  const auto found = m_shown.find(id);
  if (found == m_shown.end() || g_strcmp0(action, kDefaultAction) != 0) return;
  const GObjectPtr<WebKitNotification> notification(WEBKIT_NOTIFICATION(g_object_ref(found->second.get())));
  m_showWindow();
  webkit_notification_clicked(notification.get());
}

void PageNotifications::Forget(guint32 id) {
  const auto found = m_shown.find(id);
  if (found == m_shown.end()) return;
  g_signal_handlers_disconnect_by_data(found->second.get(), this);
  m_shown.erase(found);
}

}  // namespace drayko::client
