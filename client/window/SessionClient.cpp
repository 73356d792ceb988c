#include "SessionClient.h"

#include <cstdio>
#include <utility>

namespace drayko::client {
namespace {

constexpr const char* kPath = "/drayko/Client";
constexpr const char* kInterfaceXml =
    "<node><interface name='drayko.Client'>"
    // The platform data as a desktop's launcher hands it on: "desktop-startup-id" (X11) and
    // "activation-token" (Wayland).
    "<method name='Show'><arg name='platform_data' type='a{sv}' direction='in'/></method>"
    "</interface></node>";
// The bus daemon's answers to RequestName.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
constexpr guint32 kDoNotQueue = 4;
// A client that owns the name but does not answer in this time is taken for hung: this start
// runs on its own rather than leave the user without a window.
constexpr int kShowTimeoutMs = 20'000;
// The owner may end between our request and our call: then the name is asked for again.
constexpr int kAttempts = 3;

GDBusInterfaceInfo* Interface() {
  static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  return node->interfaces[0];
}

}  // namespace

SessionClient::SessionClient(std::function<void(const std::string&)> show) : m_show(std::move(show)) {}

SessionClient::~SessionClient() {
  if (m_object != 0) g_dbus_connection_unregister_object(m_bus.get(), m_object);
}

bool SessionClient::HandOver(const std::string& startupId) {
  m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!m_bus) return false;
  static const GDBusInterfaceVTable vtable = {
      .method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        g_autoptr(GVariant) data = g_variant_get_child_value(parameters, 0);
        const char* id = "";
        if (!g_variant_lookup(data, "activation-token", "&s", &id)) g_variant_lookup(data, "desktop-startup-id", "&s", &id);
        const std::string startup = id;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        static_cast<SessionClient*>(self)->m_show(startup);
      },
      .get_property = nullptr,
      .set_property = nullptr,
      .padding = {},
  };
  // The object first, then the name: a later start that finds the name finds the object.
  m_object = g_dbus_connection_register_object(m_bus.get(), kPath, Interface(), &vtable, this, nullptr, nullptr);
  if (m_object == 0) return false;

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
        m_bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kClientName, kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &error);
    if (owned == nullptr) {
      std::fprintf(stderr, "drayko.exe: cannot ask for %s: %s\n", kClientName, error->message);
      return false;
    }
    guint32 answer = 0;
    g_variant_get(owned, "(u)", &answer);
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) return false;

    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
    if (!startupId.empty()) {
      g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(startupId.c_str()));
      g_variant_builder_add(&data, "{sv}", "activation-token", g_variant_new_string(startupId.c_str()));
    }
    g_autoptr(GVariant) shown = g_dbus_connection_call_sync(
        m_bus.get(), kClientName, kPath, kClientName, "Show", g_variant_new("(a{sv})", &data), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kShowTimeoutMs, nullptr, &error);
    if (shown != nullptr) return true;
    if (!g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) &&
        !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
      std::fprintf(stderr, "drayko.exe: the running client did not show its window: %s\n", error->message);
      return false;
    }
  }
  return false;
}

}  // namespace drayko::client
