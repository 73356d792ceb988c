/*
 * Checks the way from the updater's start text to the target of an update. SplitInput cuts the
 * text into program, version and URL, VersionNumber turns a version into a number for comparing,
 * and PrepareStartUp joins these steps with the installed version it looks up. Its outcome is Run
 * with a filled target, Usage when too few pieces are left, or NotHttp when the third piece is no
 * http URL. The start-up tests point HOME at a temporary folder, because the installed version is
 * read from a settings file there.
 */
#include "IniFile.h"
#include "SettingsFile.h"
#include "Texts.h"
#include "UpdateInput.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace drayko::updater {
namespace {

constexpr const char* kUrl = "http://127.0.0.1:8848/update/update.ini";

struct SplitCase {
  std::string text;
  std::vector<std::string> pieces;
};

TEST(UpdaterInput, SplitsAtBlanksAsTheUpdaterAlwaysHas) {
  const std::string url = kUrl;
  // At the limit of 128: "a " and 126 characters make exactly 128, so the second piece is kept,
  // while one character more leaves it open and drops it. After 127 characters the blank is the
  // 128th and still closes its piece, but "tail" lies beyond it.
  const std::vector<SplitCase> cases = {
      {"drayko 1.0 " + url, {"drayko", "1.0", url}},
      // An empty version leaves two blanks; the second is no separator and starts the URL.
      {"drayko  " + url, {"drayko", " " + url}},
      {"drayko 1.0 beta " + url, {"drayko", "1.0", "beta", url}},
      // The character after a separating blank is taken into the next piece even when it is a
      // blank; the one after that separates again.
      {"a   b", {"a", " ", "b"}},
      {"a    b", {"a", " ", " b"}},
      {"one", {"one"}},
      {"", {""}},
      {"ends ", {"ends", ""}},
      // 128 characters are examined; a piece still open after them is dropped.
      {"a " + std::string(126, 'x'), {"a", std::string(126, 'x')}},
      {"a " + std::string(127, 'x'), {"a"}},
      {std::string(127, 'x') + " tail", {std::string(127, 'x')}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitInput(c.text), c.pieces) << "text: [" << c.text << "]";
  }
}

TEST(UpdaterInput, ReadsVersionsAsTheStandardTextToDoubleDoes) {
  // Reading stops at the first character that no longer fits a decimal number: "1.2.3" gives 1.2
  // and "0x10" gives 0. Text without a number gives 0, and so does one too large for a double, not
  // infinity.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1.0", 1.0}, {"1.10", 1.1}, {"1.9", 1.9}, {"2", 2.0}, {"2.0", 2.0}, {"1.1a", 1.1},
      {"  1.5", 1.5}, {"\t3", 3.0}, {"abc", 0.0}, {"", 0.0}, {".5", 0.5}, {"5.", 5.0},
      {"-1.5", -1.5}, {"+2", 2.0}, {"1e1", 10.0}, {"1e", 1.0}, {"1.2.3", 1.2}, {".", 0.0},
      {"0x10", 0.0}, {"0.0", 0.0}, {"1e400", 0.0}, {"-1e400", 0.0}, {"1e308", 1e308},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_DOUBLE_EQ(VersionNumber(text), value) << "text: [" << text << "]";
  }
}

TEST(UpdaterInput, ComparesVersionsAsNumbers) {
  // 1.9 ≥ 1.10 because 1.10 reads as 1.1: the installed version counts as current.
  EXPECT_GE(VersionNumber("1.9"), VersionNumber("1.10"));
  EXPECT_GE(VersionNumber("2"), VersionNumber("2.0"));
  // The letter ends the number, so 1.1a counts as 1.1.
  EXPECT_LT(VersionNumber("1.0"), VersionNumber("1.1a"));
}

TEST(UpdaterInput, UsageTextNamesTheDefaultUrl) {
  EXPECT_EQ(UsageText(kUrl),
            "用法:update.exe 程序名 版本 版本文件 URL\n update.exe drayko 1.0 "
            "http://127.0.0.1:8848/update/update.ini");
}

class UpdaterStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. A std::string must not
    // be built from null, which getenv gives when HOME is not set.
    m_oldHome = home != nullptr ? home : "";
    setenv("HOME", m_home.Path().c_str(), 1);
  }
  void TearDown() override { setenv("HOME", m_oldHome.c_str(), 1); }
  void SetInstalledVersion(const std::string& version) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(settings::Write("drayko", "VERSION", version));
  }

  test::TempDir m_home;
  std::string m_oldHome;
};

TEST_F(UpdaterStartUp, WithoutSettingsFileTheInstalledVersionIsOnePointZero) {
  const StartUp startUp = PrepareStartUp(kUrl, m_home.Path());
  ASSERT_EQ(startUp.outcome, StartUp::Outcome::Run);
  EXPECT_EQ(startUp.target.program, "drayko");
  EXPECT_EQ(startUp.target.installedVersion, "1.0");
  EXPECT_EQ(startUp.target.host, "127.0.0.1");
  EXPECT_EQ(startUp.target.port, 8848);
  EXPECT_EQ(startUp.target.object, "/update/update.ini");
  // Looking up the version must not create the settings file.
  EXPECT_FALSE(std::filesystem::exists(m_home.Path() / ".draykodataconfig"));
}

TEST_F(UpdaterStartUp, ReadsTheInstalledVersionFromTheProgramsSection) {
  SetInstalledVersion("1.3");
  // The same key in another section must not be picked up.
  ASSERT_TRUE(settings::Write("UseInfo", "VERSION", "9.9"));
  EXPECT_EQ(PrepareStartUp(kUrl, m_home.Path()).target.installedVersion, "1.3");
}

TEST_F(UpdaterStartUp, InAPackagesFolderThePackagesVersionIsTheInstalledOne) {
  // The settings file keeps what a per-user install recorded; the package manager never writes it.
  SetInstalledVersion("1.3");
  const std::filesystem::path folder = m_home.Path() / "package";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(ini::WriteProfileString(folder / "package.ini", "drayko", "VERSION", "2.5"));
  EXPECT_EQ(PrepareStartUp(kUrl, folder).target.installedVersion, "2.5");
  // The same settings file counts again as soon as the folder holds no package.ini.
  EXPECT_EQ(PrepareStartUp(kUrl, m_home.Path()).target.installedVersion, "1.3");
}

TEST_F(UpdaterStartUp, EmptyVersionLeavesTwoPiecesAndGivesTheUsage) {
  // The text becomes "drayko", two blanks and the URL. The second blank sticks to the URL, which
  // leaves two pieces instead of three.
  SetInstalledVersion("");
  EXPECT_EQ(PrepareStartUp(kUrl, m_home.Path()).outcome, StartUp::Outcome::Usage);
}

TEST_F(UpdaterStartUp, BlankInTheVersionMakesTheThirdPieceNoUrl) {
  // The pieces are "drayko", "1.0", "beta" and the URL, so "beta" stands where the URL is
  // expected.
  SetInstalledVersion("1.0 beta");
  EXPECT_EQ(PrepareStartUp(kUrl, m_home.Path()).outcome, StartUp::Outcome::NotHttp);
}

TEST_F(UpdaterStartUp, VersionThatPushesTheUrlPastTheExaminedPartGivesTheUsage) {
  // "drayko ", 100 digits and a blank take 108 characters. The URL has 39 and would end at 147,
  // past the 128 examined, so it is dropped and two pieces remain.
  SetInstalledVersion(std::string(100, '1'));
  EXPECT_EQ(PrepareStartUp(kUrl, m_home.Path()).outcome, StartUp::Outcome::Usage);
}

TEST_F(UpdaterStartUp, OnlyHttpUrlsAreAccepted) {
  // The scheme is compared without regard to case, and an address without a scheme is refused.
  const std::vector<std::pair<std::string, StartUp::Outcome>> cases = {
      {"https://127.0.0.1/update/update.ini", StartUp::Outcome::NotHttp},
      {"ftp://127.0.0.1/update/update.ini", StartUp::Outcome::NotHttp},
      {"127.0.0.1/update/update.ini", StartUp::Outcome::NotHttp},
      {"HTTP://127.0.0.1/update/update.ini", StartUp::Outcome::Run},
  };
  for (const auto& [url, outcome] : cases) {
    EXPECT_EQ(PrepareStartUp(url, m_home.Path()).outcome, outcome) << url;
  }
  const StartUp noPort = PrepareStartUp("http://update.test/update/update.ini?x=1", m_home.Path());
  EXPECT_EQ(noPort.target.port, 80);
  EXPECT_EQ(noPort.target.host, "update.test");
  EXPECT_EQ(noPort.target.object, "/update/update.ini?x=1");
}

}  // namespace
}  // namespace drayko::updater
