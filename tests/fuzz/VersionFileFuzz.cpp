// The updater's readings of the version file and of its own input on any text. Input:
// "<program name>|<version file content>"; the content is also read as a version and split as
// the updater's input.
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzInput.h"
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
  return 0;
}
