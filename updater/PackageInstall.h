// An installation that a system package put in place. The package carries the file
// "package.ini" beside the programs, naming the version it installed; only the package manager
// replaces the files of such a folder, so update.exe reports a newer version there and leaves
// the installing to it. A folder without that file (the build's own, a per-user install) is
// update.exe's to update.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace drayko::updater {

inline constexpr std::string_view kPackageMarkName = "package.ini";

// The version the package installed in `folder`, or nullopt when no package owns the folder.
std::optional<std::string> PackagedVersion(const std::filesystem::path& folder, std::string_view program);

}  // namespace drayko::updater
