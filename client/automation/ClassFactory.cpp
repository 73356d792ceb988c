#include "ClassFactory.h"

#include "TypeLibrary.h"

#include <cstdio>
#include <utility>

namespace drayko::client {
namespace {

constexpr const char* kErrorTaken = "drayko.Application.Error.Taken";
constexpr const char* kErrorFailed = "drayko.Application.Error.Failed";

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
      .method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<ClassFactory*>(self)->OnCreateInstance(invocation);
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

void ClassFactory::OnCreateInstance(GDBusMethodInvocation* invocation) {
  // Only CreateInstance is declared; the bus checks the signature before it reaches us.
  if (m_used) {
    // A request that was already on its way to this process when it gave the name up.
    g_dbus_method_invocation_return_dbus_error(
        invocation, kErrorTaken, "this client already serves another holder; ask drayko.Application again");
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
      m_connection.get(), g_dbus_method_invocation_get_sender(invocation), G_BUS_NAME_WATCHER_FLAGS_NONE,
      nullptr,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<ClassFactory*>(self)->OnHolderVanished();
      },
      this, nullptr);
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(so)", g_dbus_connection_get_unique_name(m_connection.get()), kObjectPath));
}

void ClassFactory::OnHolderVanished() {
  g_bus_unwatch_name(m_holderWatch);
  m_holderWatch = 0;
  m_proxy.reset();
}

}  // namespace drayko::client
