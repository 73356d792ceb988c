// The updater's readings of the version file, of a package's version file and of its own input on
// any text. Input: "<program name>|<version file content>"; the content is also read as a
// version, split as the updater's input and read as a package's version file, and its digits and
// dots make a version written into a file of the program's section.
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "PackageInstall.h"
#include "UpdateInput.h"
#include "VersionFile.h"

#include <cmath>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drayko::updater;
  const auto fields = fuzz::Fields(data, size, 2);
  const std::string program(fields[0]);
  const std::string content(fields[1]);

  fuzz::Require(std::isfinite(VersionNumber(content)), "a version reads as a finite number");
  std::size_t pieceBytes = 0;
  for (const std::string& piece : SplitInput(content)) pieceBytes += piece.size();
  fuzz::Require(pieceBytes <= content.size(), "input pieces come from the input");

  const fs::path copy = fuzz::ProcessFolder() / "update.ini";
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << content;
  const std::string version = ReadNewVersion(copy, program);
  fuzz::Require(version.size() <= 4 * (kVersionBufferChars - 1), "a version is cut to its buffer");
  fuzz::Require(std::isfinite(VersionNumber(version)), "a read version is a finite number");
  for (const ListedFile& file : ReadFileList(copy, program)) {
    fuzz::Require(!file.path.empty(), "the file list ends at the first empty entry");
    if (const auto local = LocalFileName(fuzz::ProcessFolder(), file.path)) {
      const std::string name = local->filename().string();
      fuzz::Require(local->parent_path() == fuzz::ProcessFolder() && name != "." && name != ".." &&
                        name.find('/') == std::string::npos,
                    "a listed file lands in the installation folder");
    }
  }

  const fs::path packaged = fuzz::ProcessFolder() / std::string(kPackageMarkName);
  std::ofstream(packaged, std::ios::binary | std::ios::trunc) << content;
  const auto installed = PackagedVersion(fuzz::ProcessFolder(), program);
  fuzz::Require(installed.has_value(), "a folder with a package's version file is the package's");
  fuzz::Require(installed->size() <= 4 * (kVersionBufferChars - 1), "a package's version is cut to its buffer");
  fuzz::Require(std::isfinite(VersionNumber(*installed)), "a package's version is a finite number");

  // A version the program's section names is the version read, from either file.
  std::string written;
  for (const char c : content) {
    if (((c >= '0' && c <= '9') || c == '.') && written.size() < 32) written += c;
  }
  const bool sectionName = !program.empty() && program.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") == std::string::npos;
  if (!written.empty() && sectionName) {
    const std::string file = "[other program]\r\nVERSION=9.9\r\n[" + program + "]\r\nVERSION=" + written + "\r\n";
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << file;
    fuzz::Require(ReadNewVersion(copy, program) == written, "the version read is the one the file gives");
    std::ofstream(packaged, std::ios::binary | std::ios::trunc) << file;
    fuzz::Require(PackagedVersion(fuzz::ProcessFolder(), program) == written,
                  "the package's version read is the one its file gives");
  }
  std::filesystem::remove(packaged);
  fuzz::Require(!PackagedVersion(fuzz::ProcessFolder(), program), "a folder without the file is no package's");
  return 0;
}
