/*
 * Turns the local copy of the version file into a version string and a file list, and derives
 * signature, local and temporary names by string work alone. The functions keep no shared state. A
 * path from ReadFileList suits LocalFileName, whose result suits TemporaryName and IsProgramFile.
 */
#include "VersionFile.h"

#include "IniFile.h"
#include "UpdateInput.h"

#include <algorithm>
#include <cctype>

namespace drayko::updater {
namespace {

constexpr std::string_view kVersionKey = "VERSION";

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative char values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

std::string ReadNewVersion(const std::filesystem::path& copy, std::string_view program) {
  return ini::GetProfileString(copy, program, kVersionKey, kMissingVersion, kVersionBufferChars);
}

std::vector<ListedFile> ReadFileList(const std::filesystem::path& copy,
                                     std::string_view program) {
  std::vector<ListedFile> files;
  for (int n = 1;; ++n) {
    const std::string key = "FILE" + std::to_string(n);
    std::string path = ini::GetProfileString(copy, program, key, "", kFilePathBufferChars);
    // Numbering must be gapless: with FILE1 and FILE3 only, FILE3 is never read.
    if (path.empty()) break;
    std::string sha256 =
        ini::GetProfileString(copy, program, key + "_SHA256", "", kFilePathBufferChars);
    files.push_back({std::move(path), std::move(sha256)});
  }
  return files;
}

std::string SignatureObject(std::string_view object) {
  std::string signature(object);
  // Without a "?", find gives npos and std::min turns it into the end; "update.ini?a=1" becomes
  // "update.ini.sig?a=1".
  signature.insert(std::min(signature.find('?'), signature.size()), kSignatureSuffix);
  return signature;
}

std::optional<std::filesystem::path> LocalFileName(const std::filesystem::path& folder,
                                                   std::string_view serverPath) {
  const auto slash = serverPath.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? serverPath : serverPath.substr(slash + 1);
  // A path ending in "/" leaves an empty name here.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return folder / std::string(name);
}

std::filesystem::path TemporaryName(const std::filesystem::path& localName) {
  // Appends rather than replacing the extension: "app.exe" becomes "app.exe.upg".
  return localName.string() + std::string(kTemporarySuffix);
}

bool IsProgramFile(const std::filesystem::path& localName) {
  const std::string name = Lower(localName.filename().string());
  return name.ends_with(".exe") || name.ends_with(".so") || name.find(".so.") != std::string::npos;
}

}  // namespace drayko::updater
