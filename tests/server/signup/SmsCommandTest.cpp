// `platform-server sms list` as an operator runs it.
#include "../routes/ServerProcess.h"
#include "app/DataFolder.h"
#include "sms/OutboxSender.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

namespace {

TEST(SmsCommandTest, ListsAllMessagesOrThoseOfOneNumberOldestFirst) {
  servertest::TempFolder folder;
  const auto data = folder.Path() / "data";
  {
    server::store::Database db(server::app::PrepareDataFolder(data));
    server::store::Migrate(db);
    std::int64_t now = 1'800'000'000;
    server::sms::OutboxSender outbox(db, [&now] { return now; });
    outbox.Send("13800138000", "验证码 111111");
    now += 61;
    outbox.Send("13900139000", "默认密码 Ab3-xyz");
    outbox.Send("13800138000", "验证码 222222");
  }

  const auto all = servertest::RunServerCommand({"sms", "list", "--data", data.string()});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.out,
            "time\tmobile\ttext\n"
            "2027-01-15T08:00:00Z\t13800138000\t验证码 111111\n"
            "2027-01-15T08:01:01Z\t13900139000\t默认密码 Ab3-xyz\n"
            "2027-01-15T08:01:01Z\t13800138000\t验证码 222222\n");

  const auto one = servertest::RunServerCommand({"--data", data.string(), "sms", "list", "--mobile", "13900139000"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "time\tmobile\ttext\n2027-01-15T08:01:01Z\t13900139000\t默认密码 Ab3-xyz\n");

  EXPECT_EQ(servertest::RunServerCommand({"sms", "send", "--data", data.string()}).exitCode, 2);
  EXPECT_EQ(servertest::RunServerCommand({"sms", "list", "--mobil", "1", "--data", data.string()}).exitCode, 2);
}

}  // namespace
