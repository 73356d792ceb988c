// The names a downloaded file is saved under: the server's suggestion made safe, and the first
// of "name", "name (2)", "name (3)" ... that is free in the download folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace drayko::client {

// The last path component of `suggested`, without control characters, leading dots or spaces
// and trailing dots or spaces, at most 200 bytes of whole UTF-8 characters; "download" when
// nothing is left.
std::string SafeFileName(std::string_view suggested);

// `name` for n = 1, else "stem (n).ext" (the extension after the last dot of a name that has
// more than the extension).
std::string NumberedName(const std::string& name, int n);

// Moves the finished `temporary` file into `folder` under the first free numbered form of
// `name`, never replacing a file; the final path, or nullopt when no name could be taken.
std::optional<std::filesystem::path> MoveIntoPlace(const std::filesystem::path& temporary,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name);

}  // namespace drayko::client
