#include "ServiceFile.h"

#include "Paths.h"
#include "TypeLibrary.h"

#include <cstdio>
#include <gio/gio.h>
#include <string_view>
#include <system_error>

namespace drayko::client {
namespace {

void ReloadBusServices() {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;  // no session bus now: the next one reads the folder when it starts
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReloadConfig",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

void Apply(FileChange change, const char* failure) {
  if (change == FileChange::Changed) ReloadBusServices();
  if (change == FileChange::Failed) std::fprintf(stderr, "drayko.exe: %s %s\n", failure, ServiceFilePath().c_str());
}

}  // namespace

std::filesystem::path ServiceFilePath() {
  // The per-user data folder without our own "drayko" below it.
  return platform::UserDataDir().parent_path() / "dbus-1" / "services" /
         (std::string(kProgId) + ".service");
}

std::string ServiceFileText(const std::filesystem::path& executable) {
  // The bus reads the value like a desktop entry, turning "\\" into "\", and then splits it
  // like a shell does: quoted, a folder with blanks or quotes stays one argument.
  g_autofree gchar* quoted = g_shell_quote(executable.c_str());
  std::string exec;
  for (const char* c = quoted; *c != '\0'; ++c) {
    if (*c == '\\') exec += '\\';
    exec += *c;
  }
  return std::string("[D-BUS Service]\nName=") + kProgId + "\nExec=" + exec + " -Embedding\n";
}

FileChange WriteServiceFile(const std::filesystem::path& executable) {
  // A line break cannot be written into the one line of the entry.
  if (executable.native().find_first_of("\r\n") != std::string::npos) return FileChange::Failed;
  const std::filesystem::path file = ServiceFilePath();
  const std::string text = ServiceFileText(executable);
  g_autofree gchar* current = nullptr;
  gsize length = 0;
  if (g_file_get_contents(file.c_str(), &current, &length, nullptr) &&
      std::string_view(current, length) == text) {
    return FileChange::Unchanged;
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Written aside and renamed, so the bus never reads half a file.
  return g_file_set_contents(file.c_str(), text.data(), gssize(text.size()), nullptr) ? FileChange::Changed
                                                                                      : FileChange::Failed;
}

FileChange RemoveServiceFile() {
  std::error_code error;
  const bool removed = std::filesystem::remove(ServiceFilePath(), error);
  return error ? FileChange::Failed : removed ? FileChange::Changed : FileChange::Unchanged;
}

void RegisterServer() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  Apply(error ? FileChange::Failed : WriteServiceFile(executable), "cannot write");
}

void UnregisterServer() { Apply(RemoveServiceFile(), "cannot remove"); }

}  // namespace drayko::client
