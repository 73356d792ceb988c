/*
 * Tests the bridge through which a page's command reaches the client and the answer returns as a
 * line of script. Run passes a value and a command to TestFun and collects the scripts it calls
 * back with, while text meant for the window gathers in m_sent. Login values go through the
 * settings file under HOME, so each test gets a temporary home first.
 */
#include "ScriptBridge.h"
#include "SettingsFile.h"
#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

using drayko::bridge::BuildPageCall;
using drayko::bridge::ScriptStringLiteral;
using drayko::bridge::TestFun;

TEST(ScriptBridgeTest, LiteralEscapesWhatWouldEndOrChangeTheString) {
  EXPECT_EQ(ScriptStringLiteral("Zm9vYmFy"), "'Zm9vYmFy'");
  EXPECT_EQ(ScriptStringLiteral("a'b\\c"), "'a\\'b\\\\c'");
  EXPECT_EQ(ScriptStringLiteral("1\r\n2"), "'1\\r\\n2'");
  EXPECT_EQ(ScriptStringLiteral("x\u2028y\u2029"), "'x\\u2028y\\u2029'");
  // Double quotes and angle brackets stay as they are, since the literal is enclosed in single
  // quotes.
  EXPECT_EQ(ScriptStringLiteral("驰港\"<>"), "'驰港\"<>'");
  EXPECT_EQ(BuildPageCall("getLoginId", ""), "getLoginId('');");
}

class TestFunTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // getenv may return null, from which a std::string must not be built; the copy is also needed
    // because setenv can invalidate the pointer.
    m_oldHome = home != nullptr ? home : "";
    setenv("HOME", m_home.path().c_str(), 1);
  }
  void TearDown() override { setenv("HOME", m_oldHome.c_str(), 1); }

  std::vector<std::string> Run(std::string_view value, std::string_view command) {
    std::vector<std::string> scripts;
    TestFun(value, command, [&](const std::string& script) { scripts.push_back(script); },
            [&](std::string_view sent) { m_sent.emplace_back(sent); });
    return scripts;
  }

  TempDir m_home;
  // Grows over all Run calls of a test, unlike the scripts, which start empty on each call.
  std::vector<std::string> m_sent;  // what went to the window
  std::string m_oldHome;
};

TEST_F(TestFunTest, GetWithoutSettingsFileCallsBackEmptyAndCreatesNothing) {
  EXPECT_EQ(Run("", "getLoginId"), std::vector<std::string>{"getLoginId('');"});
  EXPECT_EQ(Run("", "getZjhautologin"), std::vector<std::string>{"getZjhautologin('');"});
  EXPECT_FALSE(std::filesystem::exists(drayko::settings::SettingsFilePath()));
}

TEST_F(TestFunTest, SetThenGetRoundTripsThroughTheSettingsFile) {
  EXPECT_TRUE(Run("Zm9v'\\=", "setLoginId").empty());
  EXPECT_TRUE(Run("1", "setZjhautologin").empty());
  // A get ignores its value argument. The quote and the backslash were stored raw and are escaped
  // on the way out: '\= becomes \'\\=.
  EXPECT_EQ(Run("ignored", "getLoginId"), std::vector<std::string>{"getLoginId('Zm9v\\'\\\\=');"});
  EXPECT_EQ(Run("", "getZjhautologin"), std::vector<std::string>{"getZjhautologin('1');"});
  EXPECT_EQ(drayko::settings::Read("UseInfo", "Name", "-"), "Zm9v'\\=");

  Run("", "setLoginId");
  // The fallback "-" tells an empty value from a missing key: getting "" shows that the key is
  // still there.
  EXPECT_EQ(drayko::settings::Read("UseInfo", "Name", "-"), "");
  EXPECT_EQ(Run("", "getLoginId"), std::vector<std::string>{"getLoginId('');"});

  Run(std::string(300, '7'), "setZjhautologin");
  // 300 characters come back as the first 259, the same cut a profile read with a 260-unit buffer
  // makes.
  EXPECT_EQ(Run("", "getZjhautologin"), std::vector<std::string>{"getZjhautologin('" + std::string(259, '7') + "');"});
}

TEST_F(TestFunTest, UnknownCommandsAndOtherCaseDoNothingAndSetCurrentTopLiStoresNothing) {
  for (const char* command : {"setloginid", "SETLOGINID", "", "getLoginId ", "other"}) {
    EXPECT_TRUE(Run("x", command).empty()) << command;
  }
  EXPECT_EQ(Run("li_queryprice_htm", "setCurrentTopLi"),
            std::vector<std::string>{"setCurrentTopLi('li_queryprice_htm');"});
  EXPECT_FALSE(std::filesystem::exists(drayko::settings::SettingsFilePath()));
  EXPECT_TRUE(m_sent.empty());
}

TEST_F(TestFunTest, OutsideFramesGoToTheWindowUnchangedAndNothingElseDoes) {
  const std::string request = R"({"frame":"iframe_other","address":"http://a.example/'x"})";
  EXPECT_TRUE(Run(request, "setOutsideFrame").empty());
  for (const char* command : {"setoutsideframe", "setLoginId", "getLoginId", "setCurrentTopLi"}) Run("y", command);
  EXPECT_EQ(m_sent, std::vector<std::string>{request});
  // The loop's setLoginId stored this "y", so the other commands did run and still sent nothing to
  // the window.
  EXPECT_EQ(drayko::settings::Read("UseInfo", "Name", "-"), "y");
}

}  // namespace
