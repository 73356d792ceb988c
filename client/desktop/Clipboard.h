// The desktop clipboard behind the page's window.clipboardData. The page learns what is on the
// clipboard only when one of its scripts calls getData: nothing copied elsewhere is sent into
// its web process before that. The extension asks over a private peer-to-peer D-Bus connection
// served here (see ClipboardBus.h), because a script's call must wait for the answer and
// WebKit's user messages are answered only through the web process's main loop, which a
// running script holds. This side owns the GTK clipboard and answers from it at each call.
#pragma once

#include "GObjectPtr.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <webkit2/webkit2.h>

namespace drayko::client {

class Clipboard {
 public:
  // Serves the clipboard to the web processes of `context`, which must not have started one yet.
  explicit Clipboard(WebKitWebContext* context);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

 private:
  struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
  };

  bool OnNewConnection(GDBusConnection* connection);
  void OnClosed(GDBusConnection* connection);
  void OnMethodCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);

  GtkClipboard* m_clipboard;  // owned by GTK
  std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> m_interface;
  GObjectPtr<GDBusServer> m_server;
  std::map<GDBusConnection*, guint> m_connections;  // a reference each, with the object's registration
};

}  // namespace drayko::client
