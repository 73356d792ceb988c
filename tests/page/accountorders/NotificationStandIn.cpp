// A desktop notification service for the tests: owns org.freedesktop.Notifications on the session
// bus and prints "ready", then lines per call: "notify <id>\t<summary>\t<body>" followed by
// "from <id>\t<application name>\t<icon>\t<desktop entry hint>", and "close <id>". A line "click <id>" on its standard input clicks that notification (the service's
// "default" action). It ends with its standard input.
#include <cstdio>
#include <cstdlib>
#include <gio/gio.h>
#include <string>

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// GDBus checks an incoming call against this description before OnCall runs, so OnCall reads
// arguments by fixed position: in Notify, child 0 is the first string, child 6 the a{sv}
// dictionary. A change to an argument list here must be matched there.
constexpr const char* kInterface =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

GDBusConnection* g_connection = nullptr;
// Raised before use, so the first notification gets id 1, and 0 stays free, which the notification
// protocol does not allow as an id.
guint32 g_lastId = 0;

// Broadcasts a signal from the service's object and takes over the floating parameters. The flush
// blocks until the message has left, so a signal is not held back while the main loop waits for
// input.
void Emit(const char* signal, GVariant* parameters) {
  g_dbus_connection_emit_signal(g_connection, nullptr, kPath, kName, signal, parameters, nullptr);
  g_dbus_connection_flush_sync(g_connection, nullptr, nullptr);
}

// Runs on the main loop for each call to the registered object. A branch prints its line and
// flushes it before replying, since stdout is block buffered when it is a pipe and a waiting test
// would otherwise see nothing.
void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "Notify") {
    const char* application = nullptr;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    // The "&s" format lends pointers into the parameters instead of copying, so these strings need
    // no freeing and must not outlive the call.
    g_variant_get_child(parameters, 0, "&s", &application);
    g_variant_get_child(parameters, 2, "&s", &icon);
    g_variant_get_child(parameters, 3, "&s", &summary);
    g_variant_get_child(parameters, 4, "&s", &body);
    g_autoptr(GVariant) hints = g_variant_get_child_value(parameters, 6);
    // The lookup leaves the variable alone when the hint is absent or not a string, so the line
    // then ends in an empty field.
    const char* entry = "";
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    // The replaces argument (child 1) is not read: a notification meant to replace another still
    // gets a new id.
    const guint32 id = ++g_lastId;
    std::printf("notify %u\t%s\t%s\nfrom %u\t%s\t%s\t%s\n", id, summary, body, id, application, icon, entry);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    std::printf("close %u\n", id);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    Emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
  } else if (name == "GetCapabilities") {
    const char* capabilities[] = {"actions", "body"};
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(^as)", const_cast<char**>(capabilities)));
  } else {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "drayko tests", "1", "1.2"));
  }
}

gboolean OnInput(GIOChannel* channel, GIOCondition, gpointer loop) {
  gchar* line = nullptr;
  // End of input or an error stops the main loop, which lets main clean up and return. FALSE also
  // removes the watch.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return FALSE;
  }
  const std::string text = line;
  g_free(line);
  if (text.rfind("click ", 0) == 0) {
    // The number starts after the six characters of "click ", and strtoul stops at the newline:
    // "click 12" gives 12.
    Emit("ActionInvoked", g_variant_new("(us)", static_cast<guint32>(std::strtoul(text.c_str() + 6, nullptr, 10)),
                                        "default"));
  }
  return TRUE;
}

}  // namespace

int main() {
  g_autoptr(GError) error = nullptr;
  g_connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (g_connection == nullptr) {
    std::fprintf(stderr, "notification stand-in: %s\n", error->message);
    return 1;
  }
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  const GDBusInterfaceVTable vtable{OnCall, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name owned
  // finds an object behind it.
  g_dbus_connection_register_object(g_connection, kPath, node->interfaces[0], &vtable, nullptr, nullptr, &error);
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      g_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", kName, 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  // Stays 0 when the request itself fails, so that case ends in the same exit as a name owned by
  // another process.
  guint32 result = 0;
  if (owned != nullptr) g_variant_get(owned, "(u)", &result);
  if (result != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) {
    std::fprintf(stderr, "notification stand-in: %s is taken\n", kName);
    return 1;
  }
  // Printed once the name is owned, so a test that waits for this line can start its client. Calls
  // arriving before the loop runs wait in its queue.
  std::printf("ready\n");
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  // The hang-up condition is watched as well, so that closing the input wakes OnInput even when no
  // data is left.
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), OnInput, loop);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  g_object_unref(g_connection);
  return 0;
}
