// Per-user folders and the running program's own folder.
#pragma once

#include <filesystem>

namespace drayko::platform {

// The folder that holds the running executable (the client's and updater's installation folder).
std::filesystem::path ExecutableDir();

// Per-user folders after the XDG conventions, with "drayko" appended; read anew on every call so
// a changed $HOME (tests) takes effect.
std::filesystem::path UserConfigDir();
std::filesystem::path UserDataDir();
std::filesystem::path UserCacheDir();

}  // namespace drayko::platform
