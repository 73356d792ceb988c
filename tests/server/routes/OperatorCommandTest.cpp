// `platform-server user add|list` as an operator runs them.
#include "ServerProcess.h"

#include "accounts/Accounts.h"
#include "store/Database.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

// Each test gets a fresh fixture and with it an empty temporary folder, so accounts added in one
// test are unknown to the next. No server runs here: each command is a process that has ended
// before the test reads its result.
class OperatorCommandTest : public ::testing::Test {
 protected:
  // Nothing in the fixture creates this subfolder, so the first command has to do it.
  std::string Data() const { return (m_folder.Path() / "data").string(); }

  // The fixed words come first and the test's own options after them. With the default input the
  // command finds its standard input already at end of file.
  CommandResult Add(const std::vector<std::string>& extra, const std::string& input = "") {
    std::vector<std::string> args{"user", "add", "--data", Data()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunServerCommand(args, input);
  }

  // Reads the store directly instead of going through the command, so it proves what was really
  // saved. The connection is closed again on return, before the next command runs.
  std::optional<server::accounts::User> SignIn(const std::string& mobile, const std::string& password) {
    server::store::Database db(m_folder.Path() / "data" / "platform.db");
    return server::accounts::Accounts(db).CheckPassword(mobile, password);
  }

  TempFolder m_folder;
};

TEST_F(OperatorCommandTest, AddTakesThePasswordFromArgumentOrStandardInput) {
  const auto fromArgument = Add({"--mobile", "13800000001", "--password", "pw-one", "--name", "甲", "--company", "甲公司"});
  ASSERT_EQ(fromArgument.exitCode, 0) << fromArgument.err;
  // Without --password the password is the line on standard input; its inner blank belongs to it,
  // its line end does not.
  const auto fromStdin = Add({"--mobile", "13800000002", "--name", "乙", "--company", "乙公司"}, "pw two\n");
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  // A dash asks for standard input explicitly. The line ends in CR LF here, and both characters
  // have to go for "pw3" to match below.
  const auto fromDash = Add({"--mobile", "13800000003", "--password", "-", "--name", "丙", "--company", "丙公司"}, "pw3\r\n");
  ASSERT_EQ(fromDash.exitCode, 0) << fromDash.err;

  EXPECT_TRUE(SignIn("13800000001", "pw-one"));
  EXPECT_TRUE(SignIn("13800000002", "pw two"));
  EXPECT_TRUE(SignIn("13800000003", "pw3"));
  EXPECT_FALSE(SignIn("13800000001", "pw-two"));
  EXPECT_EQ(fromArgument.out.find("pw-one"), std::string::npos);
}

TEST_F(OperatorCommandTest, AddSetsCertificationRegistrationTypeAndRoles) {
  // --certified takes no value: the option right after it must still be read as an option.
  ASSERT_EQ(Add({"--mobile", "15012345678", "--password", "x", "--name", "王五", "--company", "佛山陶瓷", "--certified",
                 "--regtype", "1002", "--roles", "11,15"})
                .exitCode,
            0);
  ASSERT_EQ(Add({"--mobile", "17712345678", "--password", "x", "--name", "赵六", "--company", "中山灯饰"}).exitCode, 0);
  const auto certified = SignIn("15012345678", "x");
  ASSERT_TRUE(certified);
  EXPECT_EQ(certified->orgStatus, "1");
  EXPECT_EQ(certified->regType, "1002");
  EXPECT_EQ(certified->roleIds, (std::vector<int>{11, 15}));
  const auto plain = SignIn("17712345678", "x");
  ASSERT_TRUE(plain);
  // Left out, the options leave an empty orgStatus, registration type 1001 and no roles.
  EXPECT_EQ(plain->orgStatus, "");
  EXPECT_EQ(plain->regType, "1001");
  EXPECT_TRUE(plain->roleIds.empty());
}

TEST_F(OperatorCommandTest, AddRefusesBadInput) {
  ASSERT_EQ(Add({"--mobile", "13800000009", "--password", "x", "--name", "甲", "--company", "甲公司"}).exitCode, 0);
  // In order: a number that is already registered, a number starting with 128, ten digits instead
  // of eleven, a role that is not a number, and an empty password.
  const std::vector<std::vector<std::string>> refused{
      {"--mobile", "13800000009", "--password", "y", "--name", "重复", "--company", "甲公司"},
      {"--mobile", "12800000001", "--password", "y", "--name", "甲", "--company", "甲公司"},
      {"--mobile", "1380000000", "--password", "y", "--name", "甲", "--company", "甲公司"},
      {"--mobile", "13800000010", "--password", "y", "--name", "甲", "--company", "甲公司", "--roles", "11,x"},
      {"--mobile", "13800000011", "--password", "", "--name", "甲", "--company", "甲公司"},
  };
  for (const auto& args : refused) {
    const auto result = Add(args);
    // Every row starts with --mobile, so args[1] is the number and tells which row failed.
    EXPECT_NE(result.exitCode, 0) << args[1];
    EXPECT_FALSE(result.err.empty()) << args[1];
  }
  // Wrong usage has its own exit code, 2: first a required option is missing, then everything
  // required is there but one option is unknown.
  EXPECT_EQ(Add({"--mobile", "13800000012", "--name", "甲"}).exitCode, 2);
  EXPECT_EQ(Add({"--mobile", "13800000012", "--password", "x", "--name", "甲", "--company", "c", "--bogus", "1"}).exitCode,
            2);
  // The refused duplicate left the first password in place.
  EXPECT_TRUE(SignIn("13800000009", "x"));
}

TEST_F(OperatorCommandTest, ListShowsUsersButNeverPasswords) {
  ASSERT_EQ(Add({"--mobile", "18612345678", "--password", "TopSecret99", "--name", "李四", "--company", "广州南沙物流", "--certified",
                 "--roles", "11"})
                .exitCode,
            0);
  // The data folder may be named before the command as well as after it.
  const auto list = RunServerCommand({"--data", Data(), "user", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The columns are separated by tabs. 1001 is the default type, as no --regtype was given, and
  // the roles stand between commas on both sides.
  EXPECT_NE(list.out.find("18612345678\t李四\t广州南沙物流\tyes\t1001\t,11,\tactive"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("TopSecret99"), std::string::npos);
  // Encoded Argon2 hashes carry this name in their text, so the stored hash must not be listed
  // either.
  EXPECT_EQ(list.out.find("argon2"), std::string::npos);
}

TEST_F(OperatorCommandTest, HelpAndUnknownCommands) {
  const auto help = RunServerCommand({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
  EXPECT_NE(help.out.find("--data DIR"), std::string::npos);
  EXPECT_EQ(RunServerCommand({"user", "remove", "--data", Data()}).exitCode, 2);
  // The command runner waits for the exit without a time limit, so a server that accepted this
  // address and started would hang the test instead of failing it.
  EXPECT_EQ(RunServerCommand({"--listen", "nonsense", "--data", Data()}).exitCode, 2);
}

}  // namespace
}  // namespace servertest
