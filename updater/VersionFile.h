// The version file "update.ini": the newest version and the files that make it up, read from
// the local copy, and where each listed file lands in the installation folder. Beside each
// "FILEn" key the publisher puts "FILEn_SHA256", the SHA-256 of that file in hexadecimal; the
// version file's own signature lies beside it on the server under the name "update.ini.sig".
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
inline constexpr std::string_view kSignatureSuffix = ".sig";

// One file of the new version: its path on the update server and the SHA-256 its content must
// have (hexadecimal as written in the version file; empty when the version file gives none).
struct ListedFile {
  std::string path;
  std::string sha256;
  bool operator==(const ListedFile&) const = default;
};

// "VERSION" of the program's section, "0.0" when missing.
std::string ReadNewVersion(const std::filesystem::path& copy, std::string_view program);

// "FILE1", "FILE2", … of the program's section up to the first missing or empty one, each with
// its "FILEn_SHA256".
std::vector<ListedFile> ReadFileList(const std::filesystem::path& copy, std::string_view program);

// The server path of the version file's signature: `object` with ".sig" added to its path.
std::string SignatureObject(std::string_view object);

// The installation folder joined with the part of `serverPath` after its last "/" (the whole
// value when it has none). nullopt when that part names no file of the folder ("", ".", "..").
std::optional<std::filesystem::path> LocalFileName(const std::filesystem::path& folder,
                                                   std::string_view serverPath);

std::filesystem::path TemporaryName(const std::filesystem::path& localName);

// Program code: executables (".exe") and the shared libraries the client loads (".so",
// versioned ".so.N"). Letter case is ignored, as the installation's names were on Windows.
bool IsProgramFile(const std::filesystem::path& localName);

}  // namespace drayko::updater
