// An automation client for the tests: creates "drayko.Application" on the session bus, prints
// "<bus name> <object path>", and holds the object until its standard input ends. An argument
// names another bus name to ask, such as a client that has already served its creation.
#include <cstdio>
#include <gio/gio.h>

int main(int argc, char** argv) {
  const char* factory = argc > 1 ? argv[1] : "drayko.Application";
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (connection == nullptr) {
    std::fprintf(stderr, "holder: %s\n", error->message);
    return 1;
  }
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      connection, factory, "/drayko/Application", "drayko.Application", "CreateInstance",
      nullptr, G_VARIANT_TYPE("(so)"), G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
  if (reply == nullptr) {
    std::fprintf(stderr, "holder: %s\n", error->message);
    return 1;
  }
  const gchar* name = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reply, "(&s&o)", &name, &path);
  std::printf("%s %s\n", name, path);
  std::fflush(stdout);

  // GDBus serves the connection on a thread of its own while this one waits; leaving the scope
  // closes the connection, which releases the object.
  while (std::getchar() != EOF) {
  }
  return 0;
}
