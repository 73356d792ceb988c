#include "Clipboard.h"

#include "ClipboardBus.h"
#include "PrivateFiles.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace drayko::client {
namespace {

// The socket's folder is the user's alone; the server also takes only peers of the same user.
std::filesystem::path SocketFolder() { return std::filesystem::path(g_get_user_runtime_dir()) / "drayko"; }

}  // namespace

Clipboard::Clipboard(WebKitWebContext* context)
    : m_clipboard(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)),
      m_interface(g_dbus_node_info_new_for_xml(bridge::kClipboardIntrospection, nullptr)) {
  const std::filesystem::path folder = SocketFolder();
  if (!MakePrivateFolder(folder)) {
    std::fprintf(stderr, "drayko.exe: cannot make %s private; the page has no clipboard\n", folder.c_str());
    return;
  }
  const std::string address = "unix:dir=" + folder.string();
  g_autofree char* guid = g_dbus_generate_guid();
  GError* error = nullptr;
  m_server.reset(g_dbus_server_new_sync(address.c_str(), G_DBUS_SERVER_FLAGS_AUTHENTICATION_REQUIRE_SAME_USER, guid,
                                        nullptr, nullptr, &error));
  if (!m_server) {
    std::fprintf(stderr, "drayko.exe: no clipboard for the page: %s\n", error->message);
    g_error_free(error);
    return;
  }
  g_signal_connect(m_server.get(), "new-connection",
                   G_CALLBACK(+[](GDBusServer*, GDBusConnection* connection, gpointer self) -> gboolean {
                     return static_cast<Clipboard*>(self)->OnNewConnection(connection);
                   }), this);
  g_dbus_server_start(m_server.get());
  webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(g_dbus_server_get_client_address(m_server.get())));
}

Clipboard::~Clipboard() {
  for (const auto& [connection, registration] : m_connections) {
    g_signal_handlers_disconnect_by_data(connection, this);
    g_dbus_connection_unregister_object(connection, registration);
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    g_object_unref(connection);
  }
  if (m_server) {
    g_signal_handlers_disconnect_by_data(m_server.get(), this);
    g_dbus_server_stop(m_server.get());  // removes the socket
  }
}

bool Clipboard::OnNewConnection(GDBusConnection* connection) {
  static const GDBusInterfaceVTable vtable = {
      +[](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
          GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<Clipboard*>(self)->OnMethodCall(method, parameters, invocation);
      },
      nullptr, nullptr, {}};
  GError* error = nullptr;
  const guint registration = g_dbus_connection_register_object(
      connection, bridge::kClipboardObjectPath, m_interface->interfaces[0], &vtable, this, nullptr, &error);
  if (registration == 0) {
    std::fprintf(stderr, "drayko.exe: no clipboard for a web process: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  m_connections.emplace(G_DBUS_CONNECTION(g_object_ref(connection)), registration);
  g_signal_connect(connection, "closed", G_CALLBACK(+[](GDBusConnection* closed, gboolean, GError*, gpointer self) {
                     static_cast<Clipboard*>(self)->OnClosed(closed);
                   }), this);
  return true;
}

// A web process that ends takes its connection with it.
void Clipboard::OnClosed(GDBusConnection* connection) {
  const auto it = m_connections.find(connection);
  if (it == m_connections.end()) return;
  g_signal_handlers_disconnect_by_data(connection, this);
  g_dbus_connection_unregister_object(connection, it->second);
  m_connections.erase(it);
  g_object_unref(connection);
}

void Clipboard::OnMethodCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  const std::string name = method;
  if (name == bridge::kClipboardGetText) {
    // Asked of the clipboard's owner now; the answer, which takes the invocation, goes back when
    // it comes.
    gtk_clipboard_request_text(m_clipboard, +[](GtkClipboard*, const char* text, gpointer data) {
      g_dbus_method_invocation_return_value(static_cast<GDBusMethodInvocation*>(data),
                                            g_variant_new("(s)", text != nullptr ? text : ""));
    }, invocation);
    return;
  }
  if (name == bridge::kClipboardSetText) {
    const char* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    gtk_clipboard_set_text(m_clipboard, text, -1);
  } else if (name == bridge::kClipboardClear) {
    gtk_clipboard_set_text(m_clipboard, "", 0);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace drayko::client
