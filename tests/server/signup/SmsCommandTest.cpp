// `platform-server sms list` as an operator runs it.
#include "../login/PageCipher.h"
#include "../routes/ServerProcess.h"
#include "base/DataFolder.h"
#include "sms/OutboxSender.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(SmsCommandTest, ListsAllMessagesOrThoseOfOneNumberOldestFirst) {
  servertest::TempFolder folder;
  const auto data = folder.Path() / "data";
  {
    // The inner block closes this connection before the command opens the store.
    server::store::Database db(server::base::PrepareDataFolder(data));
    server::store::Migrate(db);
    std::int64_t now = 1'800'000'000;
    // The clock reads now by reference, so the later step of 61 seconds shows up in the next
    // messages.
    server::sms::OutboxSender outbox(db, [&now] { return now; });
    outbox.Send("13800138000", "验证码 111111");
    now += 61;
    outbox.Send("13900139000", "默认密码 Ab3-xyz");
    outbox.Send("13800138000", "验证码 222222");
  }

  const auto all = servertest::RunServerCommand({"sms", "list", "--data", data.string()});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // The start value 1800000000 is 08:00:00 UTC on that day, and 61 seconds later is 08:01:01. The
  // two messages of that same second stay in the order they were sent.
  EXPECT_EQ(all.out,
            "time\tmobile\ttext\n"
            "2027-01-15T08:00:00Z\t13800138000\t验证码 111111\n"
            "2027-01-15T08:01:01Z\t13900139000\t默认密码 Ab3-xyz\n"
            "2027-01-15T08:01:01Z\t13800138000\t验证码 222222\n");

  // The data option may also stand before the command's words.
  const auto one = servertest::RunServerCommand({"--data", data.string(), "sms", "list", "--mobile", "13900139000"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "time\tmobile\ttext\n2027-01-15T08:01:01Z\t13900139000\t默认密码 Ab3-xyz\n");

  // An unknown subcommand and a misspelled option are both usage errors with exit code 2; --mobil
  // is not taken as short for --mobile.
  EXPECT_EQ(servertest::RunServerCommand({"sms", "send", "--data", data.string()}).exitCode, 2);
  EXPECT_EQ(servertest::RunServerCommand({"sms", "list", "--mobil", "1", "--data", data.string()}).exitCode, 2);
}

TEST(SmsCommandTest, ACodeReadWithTheCommandRegistersAndNeverReachesTheLog) {
  servertest::TempFolder folder;
  const auto data = folder.Path() / "data";
  servertest::ServerProcess server(data);
  auto client = server.Client();
  // Sends one request and unwraps its JSONP; without a reply the test is marked failed and a null
  // value returned.
  const auto Call = [&client](const std::string& path, const httplib::Params& params) {
    const auto reply = client.Get(path, params, httplib::Headers{});
    EXPECT_TRUE(reply && reply->status == 200) << path;
    return reply ? servertest::ParseJsonp(reply->body).value : nlohmann::json();
  };
  const std::string mobile = "15912345678";
  ASSERT_EQ(Call("/restful/commonservice/sendSms", {{"type", "register"}, {"mobile", mobile}, {"callback", "cb"}})
                ["returnCode"],
            1);

  // The command reads the store while the server is still running on the same data folder.
  const auto listed = servertest::RunServerCommand({"sms", "list", "--mobile", mobile, "--data", data.string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::smatch match;
  // The digits are taken after their label, because the number in the same line also has six
  // digits in a row.
  ASSERT_TRUE(std::regex_search(listed.out, match, std::regex("验证码是(\\d{6})"))) << listed.out;
  const auto code = match.str(1);

  const auto key = Call("/restful/commonservice/getpubkeysjsonp", {{"callback", "cb"}});
  // The password is encrypted under the key the server has just handed out, as the sign-up request
  // expects it.
  const auto password = PageEncrypt(key["rsaModulus"].get<std::string>(), key["rsaPublicExponent"].get<std::string>(),
                                    "Signup1!");
  const auto reply = Call("/restful/regservice/wxstep1", {{"orgNature", "1001"},
                                                          {"mobile", mobile},
                                                          {"mobileVerifyNo", code},
                                                          {"loginMobile", mobile},
                                                          {"loginPwd", password},
                                                          {"loginRePwd", password},
                                                          {"inviteCode", ""},
                                                          {"callback", "cb"}});
  EXPECT_EQ(reply["returnCode"], 1) << reply;

  // The server is stopped before its log is read, so the log is complete, and a clean exit is
  // checked on the way.
  ASSERT_EQ(server.Stop(), 0);
  const auto log = server.Log();
  // The request must be in the log at all, or the missing code in the next check would prove
  // nothing.
  EXPECT_NE(log.find("/restful/regservice/wxstep1"), std::string::npos) << log;
  // The code travelled in the query string of a GET, so logging the full target would have shown
  // it.
  EXPECT_EQ(log.find(code), std::string::npos) << log;
}

}  // namespace
