/*
 * Checks how a suggested download name becomes a file on disk, and that private folders and files
 * end up with owner-only permissions. SafeFileName cleans the name, NumberedName makes
 * alternatives, and MoveIntoPlace tries them until one is free. The file tests work in a TempDir
 * and compare contents as well as names.
 */
#include "DownloadName.h"
#include "PrivateFiles.h"
#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drayko::client;

namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(DownloadName, SuggestedNamesAreMadeSafe) {
  // Only the part after the last slash or backslash counts. Control characters are dropped, dots
  // and spaces are stripped from both ends, and if nothing is left the name becomes "download".
  const struct {
    const char* suggested;
    const char* safe;
  } cases[] = {
      {"账单.xlsx", "账单.xlsx"},
      {"../../.bashrc", "bashrc"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"/etc/passwd", "passwd"},
      {"a\nb\tc.doc", "abc.doc"},
      {". . .hidden .", "hidden"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.suggested), c.safe) << c.suggested;
}

TEST(DownloadName, LongNamesAreCutBetweenCharacters) {
  std::string name;
  // The 300 bytes come down to 66 whole characters, 198 bytes; cutting at 199 or 200 would split a
  // character.
  for (int i = 0; i < 100; ++i) name += "表";  // 3 bytes each
  const std::string safe = SafeFileName(name);
  EXPECT_EQ(safe.size(), 198u);
  EXPECT_EQ(safe, name.substr(0, 198));
}

TEST(DownloadName, NumberedNames) {
  EXPECT_EQ(NumberedName("a.xlsx", 1), "a.xlsx");
  EXPECT_EQ(NumberedName("a.xlsx", 2), "a (2).xlsx");
  // The number goes before the last dot only, so a double extension is split.
  EXPECT_EQ(NumberedName("a.tar.gz", 3), "a.tar (3).gz");
  EXPECT_EQ(NumberedName("README", 2), "README (2)");
}

TEST(DownloadName, MovingIntoPlaceNeverReplacesAFile) {
  TempDir dir;
  Write(dir.path() / "a.xlsx", "first");
  Write(dir.path() / "a (2).xlsx", "second");
  Write(dir.path() / ".part", "third");
  // Numbers 1 and 2 are taken, so the third candidate is used.
  const auto saved = MoveIntoPlace(dir.path() / ".part", dir.path(), "a.xlsx");
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, dir.path() / "a (3).xlsx");
  EXPECT_EQ(Read(dir.path() / "a.xlsx"), "first");
  EXPECT_EQ(Read(dir.path() / "a (2).xlsx"), "second");
  EXPECT_EQ(Read(*saved), "third");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".part"));
}

TEST(DownloadName, MissingTemporaryFileIsNotSaved) {
  TempDir dir;
  EXPECT_FALSE(MoveIntoPlace(dir.path() / ".gone", dir.path(), "a.xlsx"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.xlsx"));
}

// The mask drops the file type bits. If stat fails, the zeroed struct gives 0, which matches no
// expected mode.
mode_t Mode(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(PrivateFiles, FoldersAndFilesBecomeTheUsersAlone) {
  TempDir dir;
  const auto folder = dir.path() / "share" / "drayko";
  std::filesystem::create_directories(folder);
  // Set explicitly because the umask shapes the mode of a new folder; this one must start out too
  // open.
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(MakePrivateFolder(folder));
  // This folder does not exist yet, so the call has to create it as well.
  ASSERT_TRUE(MakePrivateFolder(folder / "webkit"));
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(folder / "webkit"), 0700u);

  Write(folder / "cookies.sqlite", "kept");
  chmod((folder / "cookies.sqlite").c_str(), 0644);
  ASSERT_TRUE(MakePrivateFile(folder / "cookies.sqlite"));
  EXPECT_EQ(Mode(folder / "cookies.sqlite"), 0600u);
  EXPECT_EQ(Read(folder / "cookies.sqlite"), "kept");
  ASSERT_TRUE(MakePrivateFile(folder / "new.sqlite"));
  EXPECT_EQ(Mode(folder / "new.sqlite"), 0600u);
}

}  // namespace
