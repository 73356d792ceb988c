/*
 * Launches a program from a given folder through GLib, passing its full path as the only argument.
 */
#include "Shell.h"

#include <glib.h>

namespace drayko::platform {

bool OpenProgram(const std::filesystem::path& folder, const std::filesystem::path& file) {
  const std::string program = (folder / file).string();
  const std::string workingDir = folder.string();
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
  GError* error = nullptr;
  // With the default flags GLib reaps the child itself, so no pid is requested.
  const gboolean started = g_spawn_async(workingDir.c_str(), argv, nullptr,
                                         G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  g_clear_error(&error);
  return started;
}

}  // namespace drayko::platform
