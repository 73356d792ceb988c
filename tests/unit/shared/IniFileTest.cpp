#include "IniFile.h"
#include "SettingsFile.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using drayko::ini::GetProfileString;
using drayko::ini::WriteProfileString;

class IniFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "drayko-ini-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_file = m_dir / "settings.ini";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void WriteRaw(const std::string& content) {
    std::ofstream(m_file, std::ios::binary) << content;
  }
  std::string ReadRaw() const {
    std::ifstream in(m_file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string Get(std::string_view section, std::string_view key, std::size_t buffer = 260) {
    return GetProfileString(m_file, section, key, "dflt", buffer);
  }

  fs::path m_dir;
  fs::path m_file;
};

TEST_F(IniFileTest, MissingFileReadsDefaultAndCreatesNothing) {
  EXPECT_EQ(Get("UseInfo", "Name"), "dflt");
  EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(IniFileTest, FirstWriteCreatesFileAndEmptyValueStaysAKey) {
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "Name", ""));
  EXPECT_EQ(ReadRaw(), "[UseInfo]\r\nName=\r\n");
  EXPECT_EQ(Get("UseInfo", "Name"), "");
}

TEST_F(IniFileTest, NamesCompareWithoutCaseAndValuesAreTrimmedAndUnquoted) {
  WriteRaw("[useinfo]\nNAME = \"Zm9v\" \n[drayko]\nversion=1.2\n");
  EXPECT_EQ(Get("UseInfo", "Name"), "Zm9v");
  EXPECT_EQ(Get("DRAYKO", "VERSION"), "1.2");
  EXPECT_EQ(Get("drayko", "Name"), "dflt");
}

TEST_F(IniFileTest, WriteKeepsOtherSectionsAndLinesByteForByte) {
  const std::string before = "; kept\n[drayko]\nVERSION=1.1\n\n[UseInfo]\nName=old\nautologin=1\n\n[Other]\nx = y \n";
  WriteRaw(before);
  ASSERT_TRUE(WriteProfileString(m_file, "useinfo", "name", "new"));
  ASSERT_TRUE(WriteProfileString(m_file, "drayko", "Extra", "e"));
  EXPECT_EQ(ReadRaw(),
            "; kept\n[drayko]\nVERSION=1.1\nExtra=e\n\n[UseInfo]\nname=new\nautologin=1\n\n[Other]\nx = y \n");
}

TEST_F(IniFileTest, NewSectionGoesAtTheEndEvenWithoutAFinalLineBreak) {
  WriteRaw("[drayko]\r\nVERSION=1.0");
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "autologin", "1"));
  EXPECT_EQ(ReadRaw(), "[drayko]\r\nVERSION=1.0\r\n[UseInfo]\r\nautologin=1\r\n");
}

TEST_F(IniFileTest, ReadsAreCutToTheBufferInUtf16Units) {
  const std::string longValue(300, 'a');
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "autologin", longValue));
  EXPECT_EQ(Get("UseInfo", "autologin"), std::string(259, 'a'));
  // 258 ASCII units and a character outside the basic plane (two units) do not fit in 259.
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "Name", std::string(258, 'b') + "\xF0\x9F\x9A\x9A"));
  EXPECT_EQ(Get("UseInfo", "Name"), std::string(258, 'b'));
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "Name", "驰港拖车"));
  EXPECT_EQ(Get("UseInfo", "Name", 3), "驰港");
}

// Bytes that are not UTF-8 each count as one unit (the replacement character they would show
// as) and are kept as they are; only a character that does not fit is cut.
TEST(CutToUtf16UnitsTest, BytesThatAreNotUtf8AreKeptAndCountOneUnitEach) {
  struct Case {
    std::string text;
    std::size_t units;
    std::string expected;
  };
  const Case cases[] = {
      {"abc\xE4", 259, "abc\xE4"},                      // a lone lead byte at the end
      {"abc\xE4", 3, "abc"},                             // ... cut only when the buffer ends there
      {"abc\xE4\xB8", 259, "abc\xE4\xB8"},              // an incomplete sequence at the end
      {"\x80\x80\x80", 2, "\x80\x80"},                  // stray continuation bytes: one unit each
      {"\xC3" "a\xFF\xC0\xAF", 259, "\xC3" "a\xFF\xC0\xAF"}, // broken lead, 0xFF, overlong form
      {"\xC3" "a", 1, "\xC3"},                          // a broken lead is not joined to the next byte
      {"\xED\xA0\x80", 2, "\xED\xA0"},                 // an encoded surrogate is three bytes
      {"\xF4\x90\x80\x80", 4, "\xF4\x90\x80\x80"},     // above U+10FFFF: four bytes
      {"\xE9\xA9\xB0\xE4", 1, "\xE9\xA9\xB0"},          // a whole character still takes one unit
      {"a\xF0\x9F\x9A\x9A", 2, "a"},                   // a pair of units never split
      {"a\xF0\x9F\x9A\x9A", 3, "a\xF0\x9F\x9A\x9A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drayko::ini::CutToUtf16Units(c.text, c.units), c.expected)
        << testing::PrintToString(c.text) << " cut to " << c.units;
  }
}

TEST_F(IniFileTest, TrailingIncompleteCharacterReadsBackAsWritten) {
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "Name", "abc\xE4"));
  EXPECT_EQ(Get("UseInfo", "Name"), "abc\xE4");
  EXPECT_EQ(Get("UseInfo", "Name", 4), "abc");
}

TEST_F(IniFileTest, ValueWithLineBreaksCannotAddSectionsOrKeys) {
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "Name", "x\r\n[drayko]\nVERSION=9.9"));
  EXPECT_EQ(GetProfileString(m_file, "drayko", "VERSION", "1.0", 260), "1.0");
  EXPECT_EQ(Get("UseInfo", "Name"), "x  [drayko] VERSION=9.9");
}

TEST_F(IniFileTest, CorruptFileReadsAsMissingAndAWriteKeepsItsBytes) {
  const std::string garbage = std::string("\x00\xff\xfe[\x01=", 6) + "\nno section line\n";
  WriteRaw(garbage);
  EXPECT_EQ(Get("UseInfo", "Name"), "dflt");
  ASSERT_TRUE(WriteProfileString(m_file, "UseInfo", "Name", "v"));
  EXPECT_EQ(ReadRaw(), garbage + "[UseInfo]\nName=v\n");
}

TEST_F(IniFileTest, UnreadableFileIsNeitherReadNorReplaced) {
  fs::create_directory(m_file);  // a folder where the file should be cannot be read as one
  EXPECT_EQ(Get("UseInfo", "Name"), "dflt");
  EXPECT_FALSE(WriteProfileString(m_file, "UseInfo", "Name", "v"));
  EXPECT_TRUE(fs::is_directory(m_file));
}

TEST_F(IniFileTest, SettingsFileLivesInHomeLookedUpOnEveryCall) {
  const char* oldHome = std::getenv("HOME");
  const std::string saved = oldHome != nullptr ? oldHome : "";
  setenv("HOME", m_dir.c_str(), 1);
  EXPECT_EQ(drayko::settings::SettingsFilePath(), m_dir / ".draykodataconfig");
  ASSERT_TRUE(drayko::settings::Write("drayko", "VERSION", "1.1"));
  EXPECT_EQ(drayko::settings::Read("drayko", "VERSION", "1.0"), "1.1");
  setenv("HOME", saved.c_str(), 1);
}

}  // namespace
