// The cookie store holds the user's session and device credential: its folders are the user's
// alone (0700) and so is the cookie file (0600), whatever the umask, before the engine opens them.
#pragma once

#include <filesystem>

namespace drayko::client {

// Creates the folder (and missing parents) and sets it to 0700; false on failure.
bool MakePrivateFolder(const std::filesystem::path& folder);

// Creates the file empty when it is missing and sets it to 0600; false on failure.
bool MakePrivateFile(const std::filesystem::path& file);

}  // namespace drayko::client
