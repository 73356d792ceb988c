/*
 * Takes a regular file named kPackageMarkName as the sign of a packaged folder and reads the
 * version from that file's section for the program.
 */
#include "PackageInstall.h"

#include "IniFile.h"
#include "SettingsFile.h"
#include "UpdateInput.h"

#include <system_error>

namespace drayko::updater {

std::optional<std::string> PackagedVersion(const std::filesystem::path& folder, std::string_view program) {
  const std::filesystem::path mark = folder / kPackageMarkName;
  std::error_code error;
  // With the error code, a folder that cannot be examined gives nullopt instead of an exception.
  if (!std::filesystem::is_regular_file(mark, error)) return std::nullopt;
  return ini::GetProfileString(mark, program, settings::kVersionKey, kDefaultInstalledVersion,
                               kVersionBufferChars);
}

}  // namespace drayko::updater
