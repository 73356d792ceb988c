/*
 * Puts the web page's notifications on the desktop through the session bus and carries clicks and
 * closes between the two. Show sends the notification, and the reply leads to Shown, which ties
 * the service's id to the WebKit object in both directions: m_shown finds the object by id, and a
 * mark on the object gives the id. A click then goes through OnAction to the page, while a close
 * from either side ends in Forget. The page may close a notification before its id is known, so
 * that case is remembered on the object until the reply comes. All callbacks depend on a running
 * main loop.
 */
#include "PageNotifications.h"

#include <cstdio>
#include <memory>

namespace drayko::client {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "drayko";
// The action a notification service invokes for a click on the notification itself.
constexpr const char* kDefaultAction = "default";
// Marks on a page notification: the id the service gave it, and a close before that id came.
constexpr const char* kDesktopId = "drayko-desktop-id";
constexpr const char* kClosedEarly = "drayko-closed-early";

// Keeps the notification alive until the reply, even if the page drops it. `owner` is not kept
// alive and may be followed only after a successful reply.
struct ShowContext {
  PageNotifications* owner;
  GObjectPtr<WebKitNotification> notification;
};

}  // namespace

PageNotifications::PageNotifications(WebKitWebContext* context, WebKitWebView* view, const char* pageUri,
                                     std::function<void()> showWindow)
    : m_context(WEBKIT_WEB_CONTEXT(g_object_ref(context))),
      m_view(WEBKIT_WEB_VIEW(g_object_ref(view))),
      m_pageOrigin(webkit_security_origin_new_for_uri(pageUri)),
      m_showWindow(std::move(showWindow)),
      m_cancel(g_cancellable_new()) {
  // The grant travels with every web process the context starts, so it is given again for each.
  g_signal_connect(m_context, "initialize-notification-permissions",
                   G_CALLBACK(+[](WebKitWebContext*, gpointer self) {
                     static_cast<PageNotifications*>(self)->GrantPageOrigin();
                   }),
                   this);
  // Given once directly as well, without waiting for the signal.
  GrantPageOrigin();
  // The handler does not use `this`; it is passed so that the destructor's disconnect by data
  // finds this handler too.
  g_signal_connect(m_view, "permission-request", G_CALLBACK(OnPermissionRequest), this);
  g_signal_connect(m_view, "show-notification",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNotification* notification, gpointer self) -> gboolean {
                     static_cast<PageNotifications*>(self)->Show(notification);
                     // TRUE marks the notification as handled, so WebKit does not show one of its
                     // own. This holds without a bus too.
                     return TRUE;
                   }),
                   this);

  m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!m_bus) return;
  m_actionSubscription = g_dbus_connection_signal_subscribe(
      m_bus.get(), kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer self) {
        guint32 id = 0;
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        static_cast<PageNotifications*>(self)->OnAction(id, action);
      },
      this, nullptr);
  m_closedSubscription = g_dbus_connection_signal_subscribe(
      m_bus.get(), kService, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer self) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        // The notification has already left the desktop, so no close request is sent back.
        static_cast<PageNotifications*>(self)->Forget(id);
      },
      this, nullptr);
}

// Each signal handler holds a bare pointer to this object, so all must go before it does.
// Notifications still waiting for a reply are not in m_shown: the cancelled call disconnects them
// later, and until then their closed handler finds id 0 and leaves the owner alone.
PageNotifications::~PageNotifications() {
  g_cancellable_cancel(m_cancel.get());
  if (m_bus) {
    g_dbus_connection_signal_unsubscribe(m_bus.get(), m_actionSubscription);
    g_dbus_connection_signal_unsubscribe(m_bus.get(), m_closedSubscription);
  }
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
  // The list only borrows the origin. g_list_free releases the list nodes, and the origin lives on
  // for the next grant until the destructor releases it.
  GList* allowed = g_list_append(nullptr, m_pageOrigin);
  webkit_web_context_initialize_notification_permissions(m_context, allowed, nullptr);
  g_list_free(allowed);
}

// The page's origin never asks (it holds the permission from the start); whoever else asks, a
// frame of any site included, is refused. Other permissions keep the engine's own answer.
gboolean PageNotifications::OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    // FALSE leaves the request unhandled here, so WebKit goes on to its default.
    return FALSE;
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

void PageNotifications::Show(WebKitNotification* notification) {
  if (!m_bus) {
    std::fprintf(stderr, "drayko.exe: %s\n", webkit_notification_get_title(notification));
    return;
  }
  // The page may close the notification before the service has named it.
  g_signal_connect(notification, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer self) {
                     const guint32 id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(closed), kDesktopId));
                     // No mark reads as 0, which the service never gives as an id, so 0 means the
                     // reply is still to come.
                     if (id == 0) {
                       g_object_set_data(G_OBJECT(closed), kClosedEarly, GINT_TO_POINTER(1));
                       return;
                     }
                     auto* owner = static_cast<PageNotifications*>(self);
                     // Uses the id read above. Forget also disconnects this very handler and drops
                     // the reference held in m_shown.
                     owner->CloseOnDesktop(id);
                     owner->Forget(id);
                   }),
                   this);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "打开");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // May be null when the notification has no body. A GVariant string must not be, hence the empty
  // string in the call.
  const char* body = webkit_notification_get_body(notification);
  // The reply carries the id that later action signals name.
  auto* context = new ShowContext{this, GObjectPtr<WebKitNotification>(WEBKIT_NOTIFICATION(g_object_ref(notification)))};
  g_dbus_connection_call(
      m_bus.get(), kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", kAppName, 0u, "drayko", webkit_notification_get_title(notification),
                    body != nullptr ? body : "", &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        // Takes ownership first, so that each way out of the callback frees the context and its
        // reference to the notification.
        std::unique_ptr<ShowContext> context(static_cast<ShowContext*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
          // Only the pointer is compared: the owner may be gone when the call was cancelled.
          g_signal_handlers_disconnect_by_data(context->notification.get(), context->owner);
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            std::fprintf(stderr, "drayko.exe: no desktop notification: %s\n", error->message);
          g_error_free(error);
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        // Reached only when the call was not cancelled, so the owner still exists.
        context->owner->Shown(id, context->notification.get());
      },
      context);
}

// Settles a notification once its id is known. If the page closed it while the call was under way
// and the reply brings id 7, CloseNotification(7) is sent and nothing is recorded; otherwise both
// links between id and object are made.
void PageNotifications::Shown(guint32 id, WebKitNotification* notification) {
  if (g_object_get_data(G_OBJECT(notification), kClosedEarly) != nullptr) {
    // This notification never enters m_shown, so neither Forget nor the destructor would
    // disconnect it later.
    g_signal_handlers_disconnect_by_data(notification, this);
    CloseOnDesktop(id);
    return;
  }
  // The number itself is stored in the pointer, so there is nothing to free.
  g_object_set_data(G_OBJECT(notification), kDesktopId, GUINT_TO_POINTER(id));
  m_shown[id].reset(WEBKIT_NOTIFICATION(g_object_ref(notification)));
}

// A notification the page closes leaves the desktop too.
void PageNotifications::CloseOnDesktop(guint32 id) {
  // Sent without a callback or m_cancel: the outcome is ignored, and the destructor's cancel does
  // not affect it.
  g_dbus_connection_call(m_bus.get(), kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void PageNotifications::OnAction(guint32 id, const char* action) {
  const auto found = m_shown.find(id);
  if (found == m_shown.end() || g_strcmp0(action, kDefaultAction) != 0) return;
  // An extra reference for the length of the call: showing the window or the page's click handler
  // may close the notification, and Forget would then drop the one in the map.
  const GObjectPtr<WebKitNotification> notification(WEBKIT_NOTIFICATION(g_object_ref(found->second.get())));
  m_showWindow();
  webkit_notification_clicked(notification.get());
}

// May run twice for one notification. When the page closes id 7, the closed handler calls it, and
// the service's NotificationClosed for 7 calls it again and finds nothing.
void PageNotifications::Forget(guint32 id) {
  const auto found = m_shown.find(id);
  if (found == m_shown.end()) return;
  // Before the erase, which may release the last reference to the object.
  g_signal_handlers_disconnect_by_data(found->second.get(), this);
  m_shown.erase(found);
}

}  // namespace drayko::client
