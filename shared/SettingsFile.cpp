/*
 * Gives both programs one settings file by passing each read and write to the INI functions with a
 * freshly built path. The folder comes from HOME, then from the user's password entry, and is "/"
 * if neither yields one.
 */
#include "SettingsFile.h"

#include "IniFile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace drayko::settings {

std::filesystem::path SettingsFilePath() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, since it would make the path relative to the working directory.
  if (home == nullptr || *home == '\0') {
    const passwd* entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : "/";
  }
  return std::filesystem::path(home) / kFileName;
}

std::string Read(std::string_view section, std::string_view key, std::string_view fallback,
                 std::size_t bufferChars) {
  return ini::GetProfileString(SettingsFilePath(), section, key, fallback, bufferChars);
}

bool Write(std::string_view section, std::string_view key, std::string_view value) {
  return ini::WriteProfileString(SettingsFilePath(), section, key, value);
}

}  // namespace drayko::settings
