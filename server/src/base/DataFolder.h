#pragma once

#include <filesystem>

namespace server::app {

// $XDG_DATA_HOME/drayko-server, else ~/.local/share/drayko-server.
std::filesystem::path DefaultDataFolder();

// Creates the folder (owner-only) and its update/ subfolder with a version file that names the
// installed version as the newest, so an updater pointed here finds nothing to do until an
// operator publishes files. Returns the path of the folder's database file.
std::filesystem::path PrepareDataFolder(const std::filesystem::path& folder);

}  // namespace server::app
