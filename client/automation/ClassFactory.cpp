#include "ClassFactory.h"

#include "TypeLibrary.h"

#include <cstdio>
#include <utility>

namespace drayko::client {
namespace {

constexpr const char* kErrorFailed = "drayko.Application.Error.Failed";
// Room for the bus to start a fresh client on a busy machine.
constexpr int kPassOnTimeoutMs = 120'000;

}  // namespace

ClassFactory::ClassFactory(std::function<CdraykoDlg*()> mainWindow)
    : m_mainWindow(std::move(mainWindow)) {}

ClassFactory::~ClassFactory() {
  m_proxy.reset();
  if (m_holderWatch != 0) g_bus_unwatch_name(m_holderWatch);
  Revoke();
  if (m_registration != 0) g_dbus_connection_unregister_object(m_connection.get(), m_registration);
  // Queued replies and releases still reach the bus before the process ends.
  if (m_connection) g_dbus_connection_flush_sync(m_connection.get(), nullptr, nullptr);
}

bool ClassFactory::RegisterRunning() {
  GError* error = nullptr;
  m_connection.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!m_connection) {
    std::fprintf(stderr, "drayko.exe: no session bus for the automation object: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  // The window belongs to the user: the bus going away does not end the program.
  g_dbus_connection_set_exit_on_close(m_connection.get(), FALSE);

  static const GDBusInterfaceVTable vtable = {
      // The bus has checked the call against the type library: CreateInstance without
      // arguments, CreateInstanceFor with the holder's name.
      .method_call = [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        const char* holder = sender;
        if (g_variant_n_children(parameters) == 1) g_variant_get(parameters, "(&s)", &holder);
        static_cast<ClassFactory*>(self)->OnCreateInstance(invocation, holder);
      },
      .get_property = nullptr,
      .set_property = nullptr,
      .padding = {},
  };
  // The object first, then the name: a request routed to us must find the factory.
  m_registration = g_dbus_connection_register_object(m_connection.get(), kFactoryPath,
                                                     TypeLibraryInterface(kProgId), &vtable, this,
                                                     nullptr, nullptr);
  if (m_registration == 0) return false;
  m_owner = g_bus_own_name_on_connection(m_connection.get(), kProgId,
                                         G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr, nullptr,
                                         nullptr, nullptr);
  return true;
}

void ClassFactory::Revoke() {
  if (m_owner == 0) return;
  g_bus_unown_name(m_owner);
  m_owner = 0;
}

void ClassFactory::OnCreateInstance(GDBusMethodInvocation* invocation, const char* holder) {
  if (!g_dbus_is_name(holder)) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                               "the holder is not a bus name");
    return;
  }
  if (m_used) {
    PassOn(invocation, holder);
    return;
  }
  // Give the name up before answering, so the next request already starts a new client.
  m_used = true;
  Revoke();

  m_proxy = std::make_unique<CdraykoDlgAutoProxy>(m_connection.get(), m_mainWindow());
  if (!m_proxy->IsExported()) {
    m_proxy.reset();
    g_dbus_method_invocation_return_dbus_error(invocation, kErrorFailed, "the object could not be exported");
    return;
  }
  // The creator's connection holds the object: when it is gone (closed, or the creator ended),
  // the object goes. A name that has already gone is reported at once.
  m_holderWatch = g_bus_watch_name_on_connection(
      m_connection.get(), holder, G_BUS_NAME_WATCHER_FLAGS_NONE,
      nullptr,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<ClassFactory*>(self)->OnHolderVanished();
      },
      this, nullptr);
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(so)", g_dbus_connection_get_unique_name(m_connection.get()), kObjectPath));
}

// A request that was already on its way here when this client gave the name up: the name now
// leads to a fresh client (started by the bus if need be), which creates the object for the
// same creator.
void ClassFactory::PassOn(GDBusMethodInvocation* invocation, const char* holder) {
  g_dbus_connection_call(
      m_connection.get(), kProgId, kFactoryPath, kProgId, "CreateInstanceFor", g_variant_new("(s)", holder),
      G_VARIANT_TYPE("(so)"), G_DBUS_CALL_FLAGS_NONE, kPassOnTimeoutMs, nullptr,
      [](GObject* connection, GAsyncResult* result, gpointer data) {
        auto* request = static_cast<GDBusMethodInvocation*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
        // Answering consumes the request and the error; the reply stays ours.
        if (reply != nullptr) {
          g_dbus_method_invocation_return_value(request, reply);
          g_variant_unref(reply);
        } else {
          g_dbus_method_invocation_take_error(request, error);
        }
      },
      invocation);
}

void ClassFactory::OnHolderVanished() {
  g_bus_unwatch_name(m_holderWatch);
  m_holderWatch = 0;
  m_proxy.reset();
}

}  // namespace drayko::client
