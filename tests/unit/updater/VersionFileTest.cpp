/*
 * Pins down how the updater reads a version file and how it judges the paths and digests found
 * there. The fixture's tests write a small sample into a throw-away folder and pass its path to
 * ReadNewVersion or ReadFileList, so parsing runs against real files. The remaining tests call the
 * helpers directly with strings. Most tests walk a table of inputs and expected results, and print
 * the input when a row fails.
 */
#include "UpdaterTestSupport.h"
#include "Sha256.h"
#include "VersionFile.h"

#include <gtest/gtest.h>

namespace drayko::updater {
namespace {

class UpdaterVersionFile : public ::testing::Test {
 protected:
  // Each call overwrites the same update.ini, so a returned path must be read before the next
  // call.
  std::filesystem::path Copy(const std::string& content) {
    const auto path = m_dir.Path() / "update.ini";
    test::WriteFile(path, content);
    return path;
  }
  // googletest builds a new fixture for each test, so no sample leaks from one test into another.
  test::TempDir m_dir;
};

// Drops the digests, so the tests of numbering and length compare paths alone.
std::vector<std::string> Paths(const std::vector<ListedFile>& files) {
  std::vector<std::string> paths;
  for (const ListedFile& file : files) paths.push_back(file.path);
  return paths;
}

// The first sample has a decoy VERSION=9 in an earlier section. The second differs in letter case,
// spaces around the equals sign and CRLF line ends, none of which may matter.
TEST_F(UpdaterVersionFile, ReadsTheVersionOfTheProgramsSection) {
  EXPECT_EQ(ReadNewVersion(Copy("[other]\nVERSION=9\n[drayko]\nVERSION=1.1\n"), "drayko"), "1.1");
  EXPECT_EQ(ReadNewVersion(Copy("[DRAYKO]\r\nversion = 1.2\r\n"), "drayko"), "1.2");
}

// An absent key, a body that is no ini file and an absent file all give "0.0", so a caller cannot
// tell them apart by the result.
TEST_F(UpdaterVersionFile, MissingVersionOrFileReadsAsZero) {
  EXPECT_EQ(ReadNewVersion(Copy("[drayko]\nFILE1=/update/drayko.exe\n"), "drayko"), "0.0");
  EXPECT_EQ(ReadNewVersion(Copy("<html>Not Found</html>"), "drayko"), "0.0");
  EXPECT_EQ(ReadNewVersion(m_dir.Path() / "absent.ini", "drayko"), "0.0");
}

TEST_F(UpdaterVersionFile, VersionIsCutTo127Characters) {
  EXPECT_EQ(ReadNewVersion(Copy("[drayko]\nVERSION=" + std::string(200, '1') + "\n"), "drayko"),
            std::string(127, '1'));
}

// Numbers decide, not line order: FILE2=b before FILE1=a yields a, b. With FILE1 and FILE3 but no
// FILE2, only the first is listed.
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
    EXPECT_EQ(Paths(ReadFileList(Copy(content), "drayko")), files) << content;
  }
}

// The path has 301 characters; the slash and 258 letters remain.
TEST_F(UpdaterVersionFile, FilePathsAreCutTo259Characters) {
  const std::string longPath = "/" + std::string(300, 'p');
  EXPECT_EQ(Paths(ReadFileList(Copy("[drayko]\nFILE1=" + longPath + "\n"), "drayko")),
            std::vector<std::string>{longPath.substr(0, 259)});
}

// Digests pair with files by number, even when the digest line comes first, and keep their letter
// case. FILE3_SHA256 without a FILE3 in the same section adds no entry.
TEST_F(UpdaterVersionFile, EachFileCarriesItsOwnSha256) {
  const std::string a(64, 'a');
  const std::string b(64, 'B');
  EXPECT_EQ(ReadFileList(Copy("[drayko]\r\nFILE1=/update/a.exe\r\nfile2_sha256 = " + b +
                              "\r\nFILE1_SHA256=" + a + "\r\nFILE2=/update/b.txt\r\n"
                              "FILE3_SHA256=" + a + "\r\n[other]\r\nFILE3=/c\r\n"),
                         "drayko"),
            (std::vector<ListedFile>{{"/update/a.exe", a}, {"/update/b.txt", b}}));
  // A file without a digest is still listed, with an empty one, which MatchesDigest rejects.
  EXPECT_EQ(ReadFileList(Copy("[drayko]\nFILE1=/update/a.exe\n"), "drayko"),
            (std::vector<ListedFile>{{"/update/a.exe", ""}}));
}

// The suffix goes before the query, so the channel parameter stays intact.
TEST(UpdaterVersionFileSignature, LiesBesideTheVersionFile) {
  EXPECT_EQ(SignatureObject("/update/update.ini"), "/update/update.ini.sig");
  EXPECT_EQ(SignatureObject("/update/update.ini?channel=beta"), "/update/update.ini.sig?channel=beta");
}

// Feeding "ab" and then "c" must equal hashing "abc" at once.
TEST(UpdaterSha256, MatchesOnlyAFullHexadecimalDigest) {
  Sha256 digest;
  digest.Update("ab", 2);
  digest.Update("c", 1);
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(digest.HexDigest(), abc);
  std::string upper = abc;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::pair<std::string, bool>> cases = {
      {abc, true}, {upper, true}, {abc.substr(1), false}, {abc + "0", false},
      {std::string(abc).replace(0, 1, "c"), false}, {std::string(abc).replace(0, 1, "g"), false},
      {"", false}};
  for (const auto& [expected, matches] : cases) {
    EXPECT_EQ(MatchesDigest(expected, abc), matches) << expected;
  }
}

// Only a forward slash separates, so a backslash stays in the name. Names that would mean the
// folder itself or its parent give no path, while "..x" is an ordinary name.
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
  // The suffix follows the whole name, so IsProgramFile no longer counts it as a program.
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
