/*
 * Chooses the data folder from --data or the environment and lays out what the server expects
 * inside it. Commands that need existing data go through a check for the database first, then
 * share the same preparation.
 */
#include "base/DataFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace server::base {

std::filesystem::path DefaultDataFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "drayko-server";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "drayko-server";
  }
  throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; pass --data DIR");
}

std::filesystem::path DataFolderOf(const Arguments& arguments) {
  const auto data = arguments.Value("data");
  return data ? std::filesystem::path(*data) : DefaultDataFolder();
}

std::filesystem::path PrepareDataFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const bool created = fs::create_directories(folder);
  // Permissions are set only on a folder made by this call, so those an operator chose for an
  // existing one are kept.
  if (created) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  }
  const auto updates = folder / "update";
  fs::create_directories(updates);
  const auto versionFile = updates / "update.ini";
  // An existing version file is left alone, or each start would undo what an operator has
  // published.
  if (!fs::exists(versionFile)) {
    std::ofstream(versionFile, std::ios::binary) << "[drayko]\r\nVERSION=1.0\r\n";
  }
  return folder / "platform.db";
}

std::filesystem::path ExistingDataFolder(const std::filesystem::path& folder) {
  // Checked before PrepareDataFolder, which would create the missing folder.
  if (!std::filesystem::exists(folder / "platform.db")) {
    throw std::runtime_error("there is no database in " + folder.string() +
                             " (the server makes one when it starts, and so does user add)");
  }
  return PrepareDataFolder(folder);
}

}  // namespace server::base
