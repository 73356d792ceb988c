// `platform-server user add|list` as an operator runs them.
#include "ServerProcess.h"

#include "accounts/Accounts.h"
#include "http/Text.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

namespace servertest {
namespace {

// A password that meets the page's rule, on standard input.
constexpr const char* kPasswordLine = "Abc-123\n";
// The form that signs in: the command drops the line end it reads with kPasswordLine, so the two
// constants have to change together.
constexpr const char* kPassword = "Abc-123";

// The fixture is built anew for each test, so no test sees another's users or companies. It makes
// the outer folder but not the data folder inside; the first command that may create a store makes
// that one.
class OperatorCommandTest : public ::testing::Test {
 protected:
  std::string Data() const { return (m_folder.Path() / "data").string(); }

  // Runs `user add` on this test's data folder with the caller's options after it. With the
  // default empty input the command meets the end of standard input at once instead of waiting for
  // a password.
  CommandResult Add(const std::vector<std::string>& extra, const std::string& input = "") {
    std::vector<std::string> args{"user", "add", "--data", Data()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunServerCommand(args, input);
  }

  // Checks the result in the store itself, not through a command: it opens the same platform.db
  // that Data() leads to, after the command has exited, and yields the user only when the password
  // fits. The connection closes on return, so none is left open beside the next command.
  std::optional<server::accounts::User> SignIn(const std::string& mobile, const std::string& password) {
    server::store::Database db(m_folder.Path() / "data" / "platform.db");
    return server::accounts::Accounts(db).CheckPassword(mobile, password);
  }

  TempFolder m_folder;
};

TEST_F(OperatorCommandTest, AddTakesThePasswordFromStandardInputOrAFileNeverFromTheCommandLine) {
  // The password is refused for where it stands, and the message has to point to the option that
  // takes a file instead.
  const auto onCommandLine =
      Add({"--mobile", "13800000001", "--password", "pw-one1", "--name", "甲", "--company", "甲公司"});
  EXPECT_EQ(onCommandLine.exitCode, 2);
  EXPECT_NE(onCommandLine.err.find("--password-file"), std::string::npos) << onCommandLine.err;
  const auto fromStdin = Add({"--mobile", "13800000002", "--name", "乙", "--company", "乙公司"}, "pw-two2\n");
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  // A dash as the value of --password means standard input. The line ends in \r\n here, and both
  // characters must go: the sign-in below uses "pw-three3".
  const auto fromDash = Add({"--mobile", "13800000003", "--password", "-", "--name", "丙", "--company", "丙公司"}, "pw-three3\r\n");
  ASSERT_EQ(fromDash.exitCode, 0) << fromDash.err;
  const auto file = m_folder.Path() / "password";
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before the command reads it.
  std::ofstream(file) << "pw-four4\n";
  const auto fromFile =
      Add({"--mobile", "13800000004", "--password-file", file.string(), "--name", "丁", "--company", "丁公司"});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;

  // The commands after the first created the store, so this shows that the refused user is missing
  // from a working database.
  EXPECT_FALSE(SignIn("13800000001", "pw-one1"));
  EXPECT_TRUE(SignIn("13800000002", "pw-two2"));
  EXPECT_TRUE(SignIn("13800000003", "pw-three3"));
  EXPECT_TRUE(SignIn("13800000004", "pw-four4"));
}

TEST_F(OperatorCommandTest, AnExistingCompanyIsJoinedOnlyByItsIdAndNeverCertifiedByIt) {
  // A stranger registered under the customer's name; the company waits for certification.
  ASSERT_EQ(Add({"--mobile", "13900000001", "--name", "陌生人", "--company", "真客户物流"}, kPasswordLine).exitCode, 0);
  const auto stranger = SignIn("13900000001", kPassword);
  ASSERT_TRUE(stranger);
  // Same company name, new mobile number: naming a company that exists must not let the new user
  // into it, nor certify it on the way.
  const auto byName = Add({"--mobile", "13900000002", "--name", "真客户", "--company", "真客户物流", "--certified",
                           "--roles", "11"},
                          kPasswordLine);
  // In these tests exit code 1 means that well-formed arguments could not be carried out, here
  // because the company exists, and 2 that the arguments or the password were refused in
  // themselves.
  EXPECT_EQ(byName.exitCode, 1);
  EXPECT_NE(byName.err.find("--company-id"), std::string::npos) << byName.err;
  const auto id = std::to_string(stranger->organisationId);
  // --certified does not go with --company-id. The mobile number is the one refused above and is
  // used once more below, where success proves that neither refusal left a user behind, since a
  // number already registered is refused.
  EXPECT_EQ(
      Add({"--mobile", "13900000002", "--name", "真客户", "--company-id", id, "--certified"}, kPasswordLine).exitCode,
      2);
  const auto byId = Add({"--mobile", "13900000002", "--name", "同事", "--company-id", id}, kPasswordLine);
  ASSERT_EQ(byId.exitCode, 0) << byId.err;
  const auto joined = SignIn("13900000002", kPassword);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->organisationId, stranger->organisationId);
  // Joining left the company as the stranger's registration made it, still without certification.
  EXPECT_EQ(joined->orgStatus, "");
  // Only one company has been added to this store, so 999 names none; the command must fail rather
  // than create one.
  EXPECT_EQ(Add({"--mobile", "13900000003", "--name", "甲", "--company-id", "999"}, kPasswordLine).exitCode, 1);
}

TEST_F(OperatorCommandTest, AddSetsCertificationRegistrationTypeAndRoles) {
  // The role list is split at the commas: "11,15" comes back as the numbers 11 and 15.
  ASSERT_EQ(Add({"--mobile", "15012345678", "--name", "王五", "--company", "佛山陶瓷", "--certified", "--regtype", "1002",
                 "--roles", "11,15"},
                kPasswordLine)
                .exitCode,
            0);
  ASSERT_EQ(Add({"--mobile", "17712345678", "--name", "赵六", "--company", "中山灯饰"}, kPasswordLine).exitCode, 0);
  const auto certified = SignIn("15012345678", kPassword);
  ASSERT_TRUE(certified);
  EXPECT_EQ(certified->orgStatus, "1");
  EXPECT_EQ(certified->regType, "1002");
  EXPECT_EQ(certified->roleIds, (std::vector<int>{11, 15}));
  // The second user was added without the three options and shows what they default to: no
  // certification, registration type 1001 and no roles.
  const auto plain = SignIn("17712345678", kPassword);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->orgStatus, "");
  EXPECT_EQ(plain->regType, "1001");
  EXPECT_TRUE(plain->roleIds.empty());
}

TEST_F(OperatorCommandTest, AddRefusesBadInput) {
  // Takes the number that the first refused row tries to register again.
  ASSERT_EQ(Add({"--mobile", "13800000009", "--name", "甲", "--company", "甲公司"}, kPasswordLine).exitCode, 0);
  // Each row spoils one thing: a number already taken, a number starting with 128, a number of ten
  // digits, a role that is not a number, and an empty password line.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
      {{"--mobile", "13800000009", "--name", "重复", "--company", "乙公司"}, "Xyz-789\n"},
      {{"--mobile", "12800000001", "--name", "甲", "--company", "乙公司"}, "Xyz-789\n"},
      {{"--mobile", "1380000000", "--name", "甲", "--company", "乙公司"}, "Xyz-789\n"},
      {{"--mobile", "13800000010", "--name", "甲", "--company", "乙公司", "--roles", "11,x"}, "Xyz-789\n"},
      {{"--mobile", "13800000011", "--name", "甲", "--company", "乙公司"}, "\n"},
  };
  for (const auto& [args, input] : refused) {
    const auto result = Add(args, input);
    // Only failure and some message are asked for, as the rows fail for different reasons. args[1]
    // is the mobile number, because every row starts with --mobile.
    EXPECT_NE(result.exitCode, 0) << args[1];
    EXPECT_FALSE(result.err.empty()) << args[1];
  }
  // Neither --company nor --company-id is given, so there is no company to put the user in.
  EXPECT_EQ(Add({"--mobile", "13800000012", "--name", "甲"}).exitCode, 2);
  EXPECT_EQ(
      Add({"--mobile", "13800000012", "--name", "甲", "--company", "c", "--bogus", "1"}, kPasswordLine).exitCode, 2);
  // The refused duplicate left the first password in place.
  EXPECT_TRUE(SignIn("13800000009", kPassword));
}

// The operator gives out no password weaker than one the page lets a user set.
TEST_F(OperatorCommandTest, AddHoldsThePasswordToThePagesRule) {
  // The text is raw so that the backslash and the quote in the list stand as they are. A raw
  // string ends at the first bracket followed by a quote, so that pair must not appear in the
  // list. The newline comes from an ordinary literal, since \n in a raw one would be two
  // characters.
  const std::string refusal =
      R"(user not added: the password needs at least 6 characters, each a digit, an ASCII letter or one of )"
      R"(,`_-[]~!@#$%^+*&\/?|:.<>{}()';=" and 。 (no spaces), and not one character throughout)"
      "\n";
  // The cases lie on both sides of each part of the rule: "12345" is one character short and
  // "123456" just long enough; "aaaaaa" is one character throughout and "aaaaab" no longer is; é
  // is not an ASCII letter, while 。 is allowed as long as it does not fill the whole password.
  const struct {
    std::string password;
    bool added;
  } cases[] = {
      {"1", false},          {"12345", false},      {"aaaaaa", false},      {"。。。。。。", false},
      {"Abc 123!", false},   {"集装箱拖车报关", false}, {"abcdé1", false},      {"Pass\tword1", false},
      {"", false},           {"123456", true},      {"Abc-123!", true},     {"abc。12", true},
      {"aaaaab", true},      {",`_-[]~!@#$%^+*&\\/?|:.<>{}()';=\"", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Nine fixed digits and a counter from 10 make eleven: the first case gets 13700000010, the
    // last of the fourteen 13700000023. The number is also part of the company name, so no case
    // can fail because its company exists.
    const auto mobile = "137000000" + std::to_string(10 + n++);
    const auto result = Add({"--mobile", mobile, "--name", "甲", "--company", "规则公司" + mobile}, c.password + "\n");
    if (c.added) {
      EXPECT_EQ(result.exitCode, 0) << c.password << ": " << result.err;
      EXPECT_TRUE(SignIn(mobile, c.password)) << c.password;
    } else {
      EXPECT_EQ(result.exitCode, 2) << c.password;
      // The whole output is compared, so each refusal gives the full rule, whichever part was
      // broken, and nothing besides.
      EXPECT_EQ(result.err, refusal) << c.password;
      EXPECT_EQ(result.out, "") << c.password;
    }
  }
  // A password from a file has to pass the same rule as one from standard input.
  const auto file = m_folder.Path() / "weak";
  std::ofstream(file) << "1\n";
  const auto fromFile =
      Add({"--mobile", "13700000099", "--password-file", file.string(), "--name", "乙", "--company", "乙公司"});
  EXPECT_EQ(fromFile.exitCode, 2);
  EXPECT_EQ(fromFile.err, refusal);
  const auto list = RunServerCommand({"user", "list", "--data", Data()});
  // Three of the refused numbers: the first case, the ninth with the empty password (10 + 8 = 18),
  // and the one whose password came from the file.
  for (const char* refused : {"13700000010", "13700000018", "13700000099"}) {
    EXPECT_EQ(list.out.find(refused), std::string::npos) << refused;
  }
}

TEST_F(OperatorCommandTest, ListShowsUsersButNeverPasswords) {
  ASSERT_EQ(Add({"--mobile", "18612345678", "--name", "李四", "--company", "广州南沙物流", "--certified", "--roles", "11"},
                "TopSecret99\n")
                .exitCode,
            0);
  // The data folder may be named before the command as well as after it.
  const auto list = RunServerCommand({"--data", Data(), "user", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // Columns are separated by tabs. "yes" comes from --certified, 1001 is the default registration
  // type, and the roles are enclosed in commas, so a single role 11 reads ",11,".
  EXPECT_NE(list.out.find("18612345678\t李四\t广州南沙物流\tyes\t1001\t,11,\tactive"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("TopSecret99"), std::string::npos);
  // Encoded Argon2 hashes begin with the algorithm's name, so this would catch a listed hash as
  // the line above catches the plain password.
  EXPECT_EQ(list.out.find("argon2"), std::string::npos);
}

TEST_F(OperatorCommandTest, HelpAndUnknownCommands) {
  const auto help = RunServerCommand({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
  EXPECT_NE(help.out.find("--data DIR"), std::string::npos);
  EXPECT_EQ(RunServerCommand({"user", "remove", "--data", Data()}).exitCode, 2);
  // The bad address has to end the program. RunServerCommand waits for the exit, so a server that
  // started anyway would hang the test.
  EXPECT_EQ(RunServerCommand({"--listen", "nonsense", "--data", Data()}).exitCode, 2);
}

TEST_F(OperatorCommandTest, EachGroupsHelpListsAllItsCommands) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups{
      {"user", {"user add", "user list"}},
      {"order", {"order list", "order advance", "order cancel", "order charge", "order settle"}},
      {"wallet", {"wallet credit", "wallet transfers", "wallet approve", "wallet reject"}},
      {"payment", {"payment confirm"}},
      {"company", {"company list", "company certify|reject"}},
      {"terminal", {"terminal container add", "terminal container list"}},
      {"sms", {"sms list"}},
      {"fill", {"fill orders"}},
  };
  for (const auto& [group, commands] : groups) {
    // Help is asked for without --data, so it must not depend on a store.
    const auto help = RunServerCommand({group, "--help"});
    EXPECT_EQ(help.exitCode, 0) << group;
    for (const auto& command : commands) {
      // The program name in front ties the match to a full usage line, not to a chance mention of
      // the words.
      EXPECT_NE(help.out.find("platform-server " + command), std::string::npos) << group << ": " << command;
    }
  }
}

TEST_F(OperatorCommandTest, MistakesAreNamed) {
  // Creates the store, so that the commands below cannot fail merely because the folder holds no
  // database.
  ASSERT_EQ(Add({"--mobile", "13800000021", "--name", "甲", "--company", "甲公司"}, "Abc12345\n").exitCode, 0);
  // The message repeats the words up to the first unknown one: "terminal crane" stops at the
  // second, "terminal container drop" goes on to the third, and the 3 after "wallet refund" is
  // left out. No order DK1 exists here, so a wrong or absent --status must be reported before the
  // order is looked up.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"order", "frob"}, "unknown command: order frob"},
      {{"order", "advance"}, "wrong number of words for order advance"},
      {{"user", "remove"}, "unknown command: user remove"},
      {{"wallet", "refund", "3"}, "unknown command: wallet refund"},
      {{"company"}, "no company command given"},
      {{"terminal", "crane", "list"}, "unknown command: terminal crane"},
      {{"terminal", "container", "drop"}, "unknown command: terminal container drop"},
      {{"order", "advance", "DK1", "--status", "abc"}, "--status must be a whole number from 2 to 9, not abc"},
      {{"order", "advance", "DK1"}, "--status is required"},
  };
  for (const auto& [args, message] : cases) {
    auto withData = args;
    withData.insert(withData.end(), {"--data", Data()});
    const auto result = RunServerCommand(withData);
    EXPECT_EQ(result.exitCode, 2) << message;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage:"), std::string::npos) << message;
  }
}

// Every text an operator command stores is held to the rule the routes hold the page's text to,
// so that no operator listing can be forged from the command line either.
TEST_F(OperatorCommandTest, StoredTextsRefuseControlAndBidirectionalCharacters) {
  ASSERT_EQ(Add({"--mobile", "13700000000", "--name", "甲", "--company", "甲公司"}, kPasswordLine).exitCode, 0);
  // Gives the store one order, which the --remark and --pick-yard cases below write to.
  ASSERT_EQ(RunServerCommand({"fill", "orders", "--mobile", "13700000000", "--count", "1", "--data", Data()}).exitCode, 0);
  std::string orderNo;
  {
    server::store::Database db(m_folder.Path() / "data" / "platform.db");
    // Written straight to the table: the --pick-yard case later advances this order to status 2,
    // so it has to stand before that. The block closes the connection before the next command
    // runs.
    db.Execute("UPDATE orders SET status = 1, verification = 0");
    auto order = db.Prepare("SELECT order_no FROM orders");
    ASSERT_TRUE(order.Step());
    orderNo = order.Text(0);
  }
  // Shared by the three makers of `user add` arguments, so each call has its own mobile number and
  // company, and neither a duplicate number nor an existing company can be the cause of a refusal.
  int added = 0;
  const auto user = [&](const std::string& option) {
    // The option is captured by copy because the parameter is gone once the outer lambda returns;
    // the counter is captured by reference and lives as long as the test.
    return [&, option](const std::string& text) {
      ++added;
      std::map<std::string, std::string> options{{"--name", "乙"}, {"--company", "乙公司" + std::to_string(added)}};
      // Replaces the default for --name or --company and adds a third entry for --regtype, so no
      // option is given twice.
      options[option] = text;
      std::vector<std::string> args{"user", "add", "--mobile", std::to_string(13700000000 + added)};
      for (const auto& [name, value] : options) {
        args.insert(args.end(), {name, value});
      }
      return args;
    };
  };
  // One text an operator can enter: the name the error message gives it, the words of a command
  // that carries the text, and the query that finds it in the store.
  struct Case {
    std::string option;
    std::function<std::vector<std::string>(const std::string&)> args;
    std::string stored;  // counts the rows holding ?1
  };
  const std::vector<Case> cases{
      {"--name", user("--name"), "SELECT count(*) FROM users WHERE name = ?1"},
      {"--company", user("--company"), "SELECT count(*) FROM organisations WHERE name = ?1"},
      {"--regtype", user("--regtype"), "SELECT count(*) FROM users WHERE reg_type = ?1"},
      {"--note",
       [](const std::string& text) {
         return std::vector<std::string>{"wallet", "credit", "--company", "甲公司", "--amount", "1", "--note", text};
       },
       "SELECT count(*) FROM wallet_entries WHERE content = ?1"},
      {"--remark",
       [&](const std::string& text) { return std::vector<std::string>{"order", "charge", orderNo, "--remark", text}; },
       "SELECT count(*) FROM orders WHERE remark_income = ?1"},
      {"--pick-yard",
       [&](const std::string& text) {
         return std::vector<std::string>{"order", "advance", orderNo, "--status", "2", "--pick-yard", text};
       },
       "SELECT count(*) FROM orders WHERE pick_yard = ?1"},
      {"field Location",
       [](const std::string& text) {
         return std::vector<std::string>{"terminal", "container", "add", "CMAU4521070", "Location=" + text};
       },
       "SELECT count(*) FROM terminal_events WHERE json_extract(fields, '$.Location') = ?1"},
  };
  // In order: an escape character, a tab, the right-to-left override U+202E, the control character
  // U+009B in its two UTF-8 bytes, and a byte that cannot occur in UTF-8.
  const std::vector<std::string> refused{"张\x1b[2J三", "张\t三", "张\u202e三", "张\xc2\x9b三", "张\xff三"};
  const std::string accepted = "张三丰";
  const auto storedCount = [&](const Case& c, const std::string& text) {
    server::store::Database db(m_folder.Path() / "data" / "platform.db");
    auto count = db.Prepare(c.stored);
    count.BindAll(text);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // lambda that returns a number.
    EXPECT_TRUE(count.Step());
    return count.Int(0);
  };
  for (const auto& c : cases) {
    for (const auto& text : refused) {
      auto args = c.args(text);
      args.insert(args.end(), {"--data", Data()});
      const auto result = RunServerCommand(args, kPasswordLine);
      EXPECT_EQ(result.exitCode, 2) << c.option << " " << server::http::ListingText(text);
      EXPECT_NE(result.err.find(c.option + " must be UTF-8 text without control characters"), std::string::npos)
          << result.err;
      // The exit code alone would not show that the text was refused before anything was written.
      EXPECT_EQ(storedCount(c, text), 0) << c.option << " " << server::http::ListingText(text);
    }
    // The same command with a harmless text must succeed and store it exactly once, which shows
    // that the refusals above were due to the text and that the query looks in the right place.
    auto args = c.args(accepted);
    args.insert(args.end(), {"--data", Data()});
    const auto result = RunServerCommand(args, kPasswordLine);
    EXPECT_EQ(result.exitCode, 0) << c.option << " " << result.err;
    EXPECT_EQ(storedCount(c, accepted), 1) << c.option;
  }
}

TEST_F(OperatorCommandTest, CommandsThatLookOnlyOpenADataFolderThatExists) {
  const auto missing = (m_folder.Path() / "typo").string();
  // Besides the listings these are commands that act on an order, payment or user already stored,
  // so an absent database can only mean a wrong path.
  const std::vector<std::vector<std::string>> lookers{
      {"order", "list"},          {"order", "cancel", "DK1"}, {"user", "list"},
      {"wallet", "transfers"},    {"payment", "confirm", "T1"}, {"company", "list"},
      {"sms", "list"},            {"terminal", "container", "list"},
      {"fill", "orders", "--mobile", "13800000021"},
  };
  // Taken by copy, since the folder is appended to the arguments.
  for (auto args : lookers) {
    args.insert(args.end(), {"--data", missing});
    const auto result = RunServerCommand(args);
    EXPECT_EQ(result.exitCode, 1) << args[0] << " " << args[1];
    EXPECT_NE(result.err.find("there is no database in " + missing), std::string::npos) << result.err;
    // A mistyped path must not leave an empty store behind, which the next command would take for
    // a real one.
    EXPECT_FALSE(std::filesystem::exists(missing)) << args[0] << " " << args[1];
  }
  // `user add` may start a new store, in the very folder refused above; after it the listing works
  // there too.
  EXPECT_EQ(RunServerCommand({"user", "add", "--mobile", "13800000022", "--name", "乙", "--company", "乙公司", "--data", missing},
                             "Abc12345\n")
                .exitCode,
            0);
  EXPECT_EQ(RunServerCommand({"order", "list", "--data", missing}).exitCode, 0);
}

TEST_F(OperatorCommandTest, ABusyPortIsRefusedWithTheSystemsReason) {
  // The running server has a data folder of its own, so the port is the only thing the two
  // programs compete for.
  ServerProcess running(m_folder.Path() / "serving");
  const auto result = RunServerCommand(
      {"--listen", "127.0.0.1:" + std::to_string(running.Port()), "--data", Data()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("cannot listen on 127.0.0.1:" + std::to_string(running.Port()) + ": Address already in use"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace servertest
