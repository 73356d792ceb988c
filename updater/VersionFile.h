// The version file "update.ini": the newest version and the files that make it up, read from
// the local copy, and where each listed file lands in the installation folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drayko::updater {

inline constexpr std::string_view kVersionFileName = "update.ini";
inline constexpr std::string_view kMissingVersion = "0.0";
// Server paths of the listed files are read into a 260-character buffer.
inline constexpr std::size_t kFilePathBufferChars = 260;
inline constexpr std::string_view kTemporarySuffix = ".upg";

// "VERSION" of the program's section, "0.0" when missing.
std::string ReadNewVersion(const std::filesystem::path& copy, std::string_view program);

// "FILE1", "FILE2", … of the program's section up to the first missing or empty one.
std::vector<std::string> ReadFileList(const std::filesystem::path& copy, std::string_view program);

// The installation folder joined with the part of `serverPath` after its last "/" (the whole
// value when it has none). nullopt when that part names no file of the folder ("", ".", "..").
std::optional<std::filesystem::path> LocalFileName(const std::filesystem::path& folder,
                                                   std::string_view serverPath);

std::filesystem::path TemporaryName(const std::filesystem::path& localName);

// Program code: executables (".exe") and the shared libraries the client loads (".so",
// versioned ".so.N"). Letter case is ignored, as the installation's names were on Windows.
bool IsProgramFile(const std::filesystem::path& localName);

}  // namespace drayko::updater
