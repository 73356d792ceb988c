#include "Shell.h"

#include <glib.h>

namespace drayko::platform {

namespace {

bool Spawn(const std::filesystem::path& folder, const std::filesystem::path& file,
           GSpawnFlags flags, GPid* pid) {
  const std::string program = (folder / file).string();
  const std::string workingDir = folder.string();
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
  GError* error = nullptr;
  const gboolean started =
      g_spawn_async(workingDir.c_str(), argv, nullptr, flags, nullptr, nullptr, pid, &error);
  g_clear_error(&error);
  return started;
}

}  // namespace

bool OpenProgram(const std::filesystem::path& folder, const std::filesystem::path& file) {
  return Spawn(folder, file, G_SPAWN_DEFAULT, nullptr);
}

std::optional<int> StartProgram(const std::filesystem::path& folder, const std::filesystem::path& file) {
  GPid pid = 0;
  if (!Spawn(folder, file, G_SPAWN_DO_NOT_REAP_CHILD, &pid)) return std::nullopt;
  return int(pid);
}

}  // namespace drayko::platform
