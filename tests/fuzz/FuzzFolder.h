// One private folder per fuzzing process for targets that read and write files, removed when the
// process ends. Memory-backed when there is such a folder: writes sync their files, and fuzzing
// writes a lot.
#pragma once

#include "FuzzCheck.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

class Folder {
 public:
  Folder() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "drayko-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
    m_path = pattern;
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// The folder of this process.
inline const std::filesystem::path& ProcessFolder() {
  static const Folder folder;
  return folder.Path();
}

}  // namespace fuzz
