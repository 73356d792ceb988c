/*
 * Gives each test its own folder through mkdtemp, which fills in the pattern in place; the path
 * stays empty if that fails.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drayko-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(m_path); }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};
