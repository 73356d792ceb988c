/*
 * Works out folders from the environment and from /proc, without creating them. The three per-user
 * functions share XdgDir, which falls back to a folder under HomeDir.
 */
#include "Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace drayko::platform {
namespace {

// An empty HOME counts as unset; then the password database is asked, and "/" is the last resort.
std::filesystem::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_dir : "/";
}

std::filesystem::path XdgDir(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  // The XDG rules ignore relative paths.
  if (value != nullptr && *value == '/') return std::filesystem::path(value) / "drayko";
  // With HOME=/home/u and no XDG_CONFIG_HOME, the config folder is /home/u/.config/drayko.
  return HomeDir() / fallbackUnderHome / "drayko";
}

}  // namespace

std::filesystem::path ExecutableDir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the current directory stands in.
  return error ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path UserConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path UserDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path UserCacheDir() { return XdgDir("XDG_CACHE_HOME", ".cache"); }

}  // namespace drayko::platform
