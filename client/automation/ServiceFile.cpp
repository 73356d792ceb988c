#include "ServiceFile.h"

#include "Paths.h"
#include "TypeLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

std::filesystem::path SystemServiceProgram() {
  // The XDG default when the variable is unset or empty; the bus reads the same folders.
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share/:/usr/share/";
  const std::string name = std::string(kProgId) + ".service";
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::filesystem::path dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.is_relative()) continue;  // the XDG rules ignore relative folders
    g_autoptr(GKeyFile) entry = g_key_file_new();
    if (!g_key_file_load_from_file(entry, (dir / "dbus-1" / "services" / name).c_str(), G_KEY_FILE_NONE, nullptr)) continue;
    g_autofree gchar* exec = g_key_file_get_string(entry, "D-BUS Service", "Exec", nullptr);
    g_auto(GStrv) argv = nullptr;
    if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) return argv[0];
    return {};  // the first file found is the one the bus uses
  }
  return {};
}

FileChange WriteServiceFile(const std::filesystem::path& executable) {
  // A line break cannot be written into the one line of the entry.
  if (executable.native().find_first_of("\r\n") != std::string::npos) return FileChange::Failed;
  const std::filesystem::path file = ServiceFilePath();
  const std::string text = ServiceFileText(executable);
  g_autofree gchar* current = nullptr;
  gsize length = 0;
  const bool ours = g_file_get_contents(file.c_str(), &current, &length, nullptr) &&
                    std::string_view(current, length) == text;
  const std::filesystem::path system = SystemServiceProgram();
  std::error_code same_error;
  if (!system.empty() && (system == executable || std::filesystem::equivalent(system, executable, same_error))) {
    return ours ? RemoveServiceFile() : FileChange::Unchanged;
  }
  if (ours) return FileChange::Unchanged;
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
