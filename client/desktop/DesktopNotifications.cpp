#include "DesktopNotifications.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace drayko::client {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// What the desktop shows the notifications under: the desktop entry's name and icon, and the
// entry itself, by which a desktop groups them with the program's windows and settings.
constexpr const char* kAppName = "驰港拖车助手";
constexpr const char* kAppIcon = "drayko";
constexpr const char* kDesktopEntry = "drayko";

struct ShowContext {
  std::function<void(guint32)> shown;
  std::function<void()> failed;
};

}  // namespace

DesktopNotifications::DesktopNotifications(OnAction onAction, OnClosed onClosed)
    : m_onAction(std::move(onAction)), m_onClosed(std::move(onClosed)), m_cancel(g_cancellable_new()) {
  m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!m_bus) return;
  m_actionSubscription = g_dbus_connection_signal_subscribe(
      m_bus.get(), kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer self) {
        guint32 id = 0;
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        static_cast<DesktopNotifications*>(self)->m_onAction(id, action);
      },
      this, nullptr);
  m_closedSubscription = g_dbus_connection_signal_subscribe(
      m_bus.get(), kService, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer self) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        static_cast<DesktopNotifications*>(self)->m_onClosed(id);
      },
      this, nullptr);
}

DesktopNotifications::~DesktopNotifications() {
  g_cancellable_cancel(m_cancel.get());
  if (!m_bus) return;
  g_dbus_connection_signal_unsubscribe(m_bus.get(), m_actionSubscription);
  g_dbus_connection_signal_unsubscribe(m_bus.get(), m_closedSubscription);
}

void DesktopNotifications::Show(const char* summary, const char* body,
                                std::initializer_list<const char*> actions, std::function<void(guint32)> shown,
                                std::function<void()> failed) {
  GVariantBuilder actionList;
  g_variant_builder_init(&actionList, G_VARIANT_TYPE("as"));
  for (const char* item : actions) {
    g_variant_builder_add(&actionList, "s", item);
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
  auto* context = new ShowContext{std::move(shown), std::move(failed)};
  g_dbus_connection_call(
      m_bus.get(), kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", kAppName, 0u, kAppIcon, summary, body, &actionList, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ShowContext> context(static_cast<ShowContext*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            std::fprintf(stderr, "drayko.exe: no desktop notification: %s\n", error->message);
          g_error_free(error);
          context->failed();
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        context->shown(id);
      },
      context);
}

void DesktopNotifications::Close(guint32 id) {
  g_dbus_connection_call(m_bus.get(), kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace drayko::client
