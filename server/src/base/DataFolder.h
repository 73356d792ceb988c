#pragma once

#include "base/Arguments.h"

#include <filesystem>

namespace server::base {

// $XDG_DATA_HOME/drayko-server, else ~/.local/share/drayko-server.
std::filesystem::path DefaultDataFolder();

// The folder an operator command's --data names, else the default one.
std::filesystem::path DataFolderOf(const Arguments& arguments);

// Creates the folder (owner-only) and its update/ subfolder with a version file that names the
// installed version as the newest, so an updater pointed here finds nothing to do until an
// operator publishes files. Returns the path of the folder's database file.
std::filesystem::path PrepareDataFolder(const std::filesystem::path& folder);

// The database file of a data folder that exists already, for the operator commands that look at
// or change what is there: a mistyped --data must not quietly start an empty platform. Throws
// std::runtime_error naming the folder when it has no database.
std::filesystem::path ExistingDataFolder(const std::filesystem::path& folder);

}  // namespace server::base
