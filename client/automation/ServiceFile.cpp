#include "ServiceFile.h"

#include "Paths.h"
#include "TypeLibrary.h"

#include <glib.h>
#include <string_view>
#include <system_error>

namespace drayko::client {

std::filesystem::path ServiceFilePath() {
  // The per-user data folder without our own "drayko" below it.
  return platform::UserDataDir().parent_path() / "dbus-1" / "services" /
         (std::string(kProgId) + ".service");
}

std::string ServiceFileText(const std::filesystem::path& executable) {
  // The bus splits Exec like a shell does: quoting keeps a folder with blanks in one argument.
  gchar* quoted = g_shell_quote(executable.c_str());
  std::string text = std::string("[D-BUS Service]\nName=") + kProgId + "\nExec=" + quoted + " -Embedding\n";
  g_free(quoted);
  return text;
}

std::filesystem::path RunningExecutable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

bool UpdateRegistry(const std::filesystem::path& executable) {
  const std::filesystem::path file = ServiceFilePath();
  const std::string text = ServiceFileText(executable);
  gchar* current = nullptr;
  gsize length = 0;
  if (g_file_get_contents(file.c_str(), &current, &length, nullptr)) {
    const bool same = std::string_view(current, length) == text;
    g_free(current);
    if (same) return true;
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Written aside and renamed, so the bus never reads half a file.
  return g_file_set_contents(file.c_str(), text.data(), gssize(text.size()), nullptr);
}

bool UnregisterServer() {
  std::error_code error;
  std::filesystem::remove(ServiceFilePath(), error);
  return !error;
}

}  // namespace drayko::client
