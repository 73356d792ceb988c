#include "UpdaterTestSupport.h"
#include "VersionFile.h"

#include <gtest/gtest.h>

namespace drayko::updater {
namespace {

class UpdaterVersionFile : public ::testing::Test {
 protected:
  std::filesystem::path Copy(const std::string& content) {
    const auto path = m_dir.Path() / "update.ini";
    test::WriteFile(path, content);
    return path;
  }
  test::TempDir m_dir;
};

TEST_F(UpdaterVersionFile, ReadsTheVersionOfTheProgramsSection) {
  EXPECT_EQ(ReadNewVersion(Copy("[other]\nVERSION=9\n[drayko]\nVERSION=1.1\n"), "drayko"), "1.1");
  EXPECT_EQ(ReadNewVersion(Copy("[DRAYKO]\r\nversion = 1.2\r\n"), "drayko"), "1.2");
}

TEST_F(UpdaterVersionFile, MissingVersionOrFileReadsAsZero) {
  EXPECT_EQ(ReadNewVersion(Copy("[drayko]\nFILE1=/update/drayko.exe\n"), "drayko"), "0.0");
  EXPECT_EQ(ReadNewVersion(Copy("<html>Not Found</html>"), "drayko"), "0.0");
  EXPECT_EQ(ReadNewVersion(m_dir.Path() / "absent.ini", "drayko"), "0.0");
}

TEST_F(UpdaterVersionFile, VersionIsCutTo127Characters) {
  EXPECT_EQ(ReadNewVersion(Copy("[drayko]\nVERSION=" + std::string(200, '1') + "\n"), "drayko"),
            std::string(127, '1'));
}

TEST_F(UpdaterVersionFile, FileListEndsAtTheFirstMissingOrEmptyNumber) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"[drayko]\nVERSION=1.1\n", {}},
      {"[drayko]\nFILE1=/update/drayko.exe\n", {"/update/drayko.exe"}},
      {"[drayko]\nFILE1=/update/a.exe\nFILE3=/update/c.exe\n", {"/update/a.exe"}},
      {"[drayko]\nFILE1=/update/a.exe\nFILE2=\nFILE3=/update/c.exe\n", {"/update/a.exe"}},
      {"[drayko]\nFILE2=/update/b.exe\n", {}},
      {"[drayko]\nFILE2=b\nFILE1=a\n[other]\nFILE3=c\n", {"a", "b"}},
  };
  for (const auto& [content, files] : cases) {
    EXPECT_EQ(ReadFileList(Copy(content), "drayko"), files) << content;
  }
}

TEST_F(UpdaterVersionFile, FilePathsAreCutTo259Characters) {
  const std::string longPath = "/" + std::string(300, 'p');
  EXPECT_EQ(ReadFileList(Copy("[drayko]\nFILE1=" + longPath + "\n"), "drayko"),
            std::vector<std::string>{longPath.substr(0, 259)});
}

TEST(UpdaterLocalName, TakesThePartAfterTheLastSlash) {
  const std::filesystem::path folder = "/opt/drayko";
  const std::vector<std::pair<std::string, std::optional<std::filesystem::path>>> cases = {
      {"/update/drayko.exe", folder / "drayko.exe"},
      {"drayko.exe", folder / "drayko.exe"},
      {"/a/b/c/libpage.so", folder / "libpage.so"},
      {"update\\x.exe", folder / "update\\x.exe"},
      {"/update/", std::nullopt},
      {"", std::nullopt},
      {"/update/..", std::nullopt},
      {"..", std::nullopt},
      {"/update/.", std::nullopt},
      {"/update/..x", folder / "..x"},
  };
  for (const auto& [serverPath, local] : cases) {
    EXPECT_EQ(LocalFileName(folder, serverPath), local) << serverPath;
  }
  EXPECT_EQ(TemporaryName(folder / "drayko.exe"), folder / "drayko.exe.upg");
}

TEST(UpdaterLocalName, ProgramFilesAreExecutablesAndLibraries) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"drayko.exe", true},  {"UPDATE.EXE", true},   {"libdrayko-webext.so", true},
      {"libx.so.1", true},   {"update.ini", false},  {"readme.txt", false},
      {"exe", false},        {"drayko.exe.upg", false}, {"notes.solution", false},
  };
  for (const auto& [name, program] : cases) {
    EXPECT_EQ(IsProgramFile(name), program) << name;
  }
}

}  // namespace
}  // namespace drayko::updater
