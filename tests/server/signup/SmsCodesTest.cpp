/*
 * Checks the life of a texted code, from sending through limits to its single use, against a real
 * store. SmsCodes hands its messages to an OutboxSender that keeps them in the database, where the
 * tests read the digits back as the phone's owner would. Both share the fixture's store and clock,
 * so adding seconds to m_now ages codes, messages and send counts together.
 */
#include "StoreFixture.h"
#include "sms/OutboxSender.h"
#include "sms/SmsCodes.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace {

using server::sms::SendOutcome;
using server::sms::SmsCodes;

constexpr const char* kMobile = "13800138000";
constexpr const char* kAddress = "192.0.2.7";

class SmsCodesTest : public signuptest::StoreFixture {
 protected:
  void SetUp() override {
    // The base has to run first, as it creates the store that both objects are built on.
    StoreFixture::SetUp();
    m_outbox = std::make_unique<server::sms::OutboxSender>(*m_db, Clock());
    m_codes = std::make_unique<SmsCodes>(*m_db, *m_outbox, Clock());
  }

  // The code of the newest message to the number, read as its owner would.
  std::string LastCode(const std::string& mobile = kMobile) {
    const auto messages = m_outbox->List(mobile);
    if (messages.empty()) {
      // ASSERT macros cannot be used in a function that returns a value, so the failure is
      // recorded and an empty code handed back.
      ADD_FAILURE() << "no message to " << mobile;
      return "";
    }
    std::smatch match;
    const auto& text = messages.back().text;
    // Takes the first six digits in a row, so the text must not have a longer number ahead of the
    // code.
    if (!std::regex_search(text, match, std::regex("\\d{6}"))) {
      ADD_FAILURE() << "no code in " << text;
      return "";
    }
    return match.str();
  }

  // Always six digits and never the right code, even when that happens to be 000000.
  std::string WrongCode(const std::string& right) { return right == "000000" ? "000001" : "000000"; }

  std::unique_ptr<server::sms::OutboxSender> m_outbox;
  std::unique_ptr<SmsCodes> m_codes;
};

TEST_F(SmsCodesTest, TheMessageCarriesSixDigitsAndTheStoreOnlyTheirHash) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  const auto code = LastCode();
  ASSERT_EQ(code.size(), 6u);
  // Salt and hash are joined so that one search covers both columns.
  auto stored = m_db->Prepare("SELECT salt || code_hash FROM sms_codes");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Text(0).find(code), std::string::npos);
  EXPECT_TRUE(m_codes->Check("register", kMobile, code));
}

TEST_F(SmsCodesTest, ARightCodeWorksOnceForItsOwnNumberAndPurpose) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  const auto code = LastCode();
  // A check for another purpose or number fails without spending the code, as the right check
  // after them shows.
  EXPECT_FALSE(m_codes->Check("forgetpwd", kMobile, code));
  EXPECT_FALSE(m_codes->Check("register", "13900139000", code));
  EXPECT_TRUE(m_codes->Check("register", kMobile, code));
  EXPECT_FALSE(m_codes->Check("register", kMobile, code));
}

TEST_F(SmsCodesTest, ACodeLastsTenMinutes) {
  ASSERT_EQ(m_codes->Send("forgetpwd", kMobile, kAddress), SendOutcome::Sent);
  const auto first = LastCode();
  // One second before the end the code still works; in the second half it is tested at exactly its
  // lifetime and is refused, so the end is exclusive.
  m_now += SmsCodes::kLifetimeSeconds - 1;
  EXPECT_TRUE(m_codes->Check("forgetpwd", kMobile, first));

  ASSERT_EQ(m_codes->Send("forgetpwd", kMobile, kAddress), SendOutcome::Sent);
  const auto second = LastCode();
  m_now += SmsCodes::kLifetimeSeconds;
  EXPECT_FALSE(m_codes->Check("forgetpwd", kMobile, second));
}

TEST_F(SmsCodesTest, FiveWrongCodesVoidTheLiveOneFourDoNot) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  auto code = LastCode();
  // Stops one short of the limit, so the code must still be alive for the right check after the
  // loop.
  for (int i = 0; i < SmsCodes::kMaxWrongTries - 1; ++i) {
    EXPECT_FALSE(m_codes->Check("register", kMobile, WrongCode(code)));
  }
  EXPECT_TRUE(m_codes->Check("register", kMobile, code));

  // The check above spent the first code, and a new one can only be sent after the resend wait.
  m_now += SmsCodes::kResendSeconds;
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  code = LastCode();
  // Malformed guesses count as tries too. If only the two six-digit ones counted, the right code
  // would still pass at the end.
  for (const auto& wrong : {WrongCode(code), std::string("12345"), std::string("abcdef"), std::string(""),
                            WrongCode(code)}) {
    EXPECT_FALSE(m_codes->Check("register", kMobile, wrong));
  }
  EXPECT_FALSE(m_codes->Check("register", kMobile, code));
}

TEST_F(SmsCodesTest, ANewCodeReplacesTheOldOne) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  const auto old = LastCode();
  m_now += SmsCodes::kResendSeconds;
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  const auto fresh = LastCode();
  // Two random codes can be equal by chance. The old one would then be right, and checking it
  // would spend the fresh one.
  if (old != fresh) {
    EXPECT_FALSE(m_codes->Check("register", kMobile, old));
  }
  EXPECT_TRUE(m_codes->Check("register", kMobile, fresh));
}

TEST_F(SmsCodesTest, OneSendPerNumberAMinuteAndDailyCapsPerNumberAndAddress) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  m_now += SmsCodes::kResendSeconds - 1;
  // Another purpose and another address do not help: the wait belongs to the number.
  EXPECT_EQ(m_codes->Send("forgetpwd", kMobile, "192.0.2.8"), SendOutcome::TooSoon);
  EXPECT_EQ(m_outbox->List(kMobile).size(), 1u);

  // Starts at 1 because the send at the top already counts towards the day.
  for (int i = 1; i < SmsCodes::kDailyPerMobile; ++i) {
    m_now += SmsCodes::kResendSeconds;
    ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent) << i;
  }
  // With the resend wait over, only the daily cap can refuse the next send.
  m_now += SmsCodes::kResendSeconds;
  // The outbox keeps the messages of the last ten minutes; the refused send adds none to them.
  const auto kept = m_outbox->List(kMobile).size();
  EXPECT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::DailyLimit);
  EXPECT_EQ(m_outbox->List(kMobile).size(), kept);
  auto sends = m_db->Prepare("SELECT COUNT(*) FROM sms_code_sends WHERE mobile = ?1");
  sends.BindAll(std::string(kMobile));
  ASSERT_TRUE(sends.Step());
  // The refused sends, one too soon and one over the cap, left no row, so they do not use up the
  // allowance.
  EXPECT_EQ(sends.Int(0), SmsCodes::kDailyPerMobile);

  // The address has sent kDailyPerMobile; other numbers take it up to its own cap.
  int sent = SmsCodes::kDailyPerMobile;
  // Each send goes to a new number (13900001000, 13900001001 and so on), so no limit per number
  // gets in the way of the address's cap.
  for (int number = 0; sent < SmsCodes::kDailyPerAddress; ++number, ++sent) {
    ASSERT_EQ(m_codes->Send("register", "1390000" + std::to_string(1000 + number), kAddress), SendOutcome::Sent);
  }
  EXPECT_EQ(m_codes->Send("register", "13700137000", kAddress), SendOutcome::DailyLimit);
  // The refusal above was the address's alone, so the same number gets its code from another one
  // at once.
  EXPECT_EQ(m_codes->Send("register", "13700137000", "192.0.2.8"), SendOutcome::Sent);
  EXPECT_TRUE(m_outbox->List(std::string("13700137000")).size() == 1u);

  // The addresses of one IPv6 /64 network share one cap.
  for (int number = 0; number < SmsCodes::kDailyPerAddress; ++number) {
    // Only the fifth group changes, as in 2001:db8:1:2:7::1. The first four groups are the 64 bits
    // of the network, so all of these count as one address.
    ASSERT_EQ(m_codes->Send("register", "1360000" + std::to_string(1000 + number),
                            "2001:db8:1:2:" + std::to_string(number) + "::1"),
              SendOutcome::Sent);
  }
  EXPECT_EQ(m_codes->Send("register", "13600009999", "2001:db8:1:2:ffff::9"), SendOutcome::DailyLimit);
  // The fourth group differs, which makes it another /64 with a count of its own.
  EXPECT_EQ(m_codes->Send("register", "13600009999", "2001:db8:1:3::1"), SendOutcome::Sent);

  // A day after the first sends, the number may have codes again.
  m_now += 24 * 3600;
  EXPECT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
}

TEST_F(SmsCodesTest, TheOutboxKeepsAMessageOnlyAsLongAsItsCodeLives) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  m_now += SmsCodes::kLifetimeSeconds - 1;
  ASSERT_EQ(m_codes->Send("register", "13900001234", kAddress), SendOutcome::Sent);
  EXPECT_EQ(m_outbox->List(std::nullopt).size(), 2u);
  // The first message is now exactly as old as a code may get, the second only one second old.
  m_now += 1;
  const auto kept = m_outbox->List(std::nullopt);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].mobile, "13900001234");
  // The old message has to be gone from the table itself, not just left out of the list.
  auto stored = m_db->Prepare("SELECT COUNT(*) FROM sms_outbox");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Int(0), 1);
}

TEST_F(SmsCodesTest, ACountedSendSendsNothingButCountsTowardsTheLimits) {
  // The outcome is Sent although no message goes out, so the caller cannot tell it from a real
  // send by the result.
  EXPECT_EQ(m_codes->CountOnly(kMobile, kAddress), SendOutcome::Sent);
  EXPECT_TRUE(m_outbox->List(kMobile).empty());
  EXPECT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::TooSoon);
}

TEST_F(SmsCodesTest, ChecksAndCountsWaitForAnotherConnectionsWrite) {
  ASSERT_EQ(m_codes->Send("register", kMobile, kAddress), SendOutcome::Sent);
  const auto code = LastCode();
  // Both start at the opposite of the expected result, so a thread that gets nowhere is noticed.
  bool checked = true;
  SendOutcome counted = SendOutcome::TooSoon;
  std::string failure;
  {
    // A second connection to the same file, whose open transaction keeps the store's write lock
    // from m_db.
    server::store::Database other(m_folder / "platform.db");
    server::store::Transaction writing(other);
    std::thread codes([&] {
      // An exception leaving a thread's function would end the whole test program, so its text is
      // carried out and compared below.
      try {
        checked = m_codes->Check("register", kMobile, WrongCode(code));
        counted = m_codes->CountOnly("13900139000", kAddress);
      } catch (const std::exception& error) {
        failure = error.what();
      }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Commit before join, since the thread may be waiting for this very lock.
    writing.Commit();
    codes.join();
  }
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(checked);
  EXPECT_EQ(counted, SendOutcome::Sent);
  // The one wrong try was counted, but it takes more to void the code.
  EXPECT_TRUE(m_codes->Check("register", kMobile, code));
}

TEST_F(SmsCodesTest, TheOutboxListsAllMessagesOrThoseOfOneNumberInOrder) {
  m_outbox->Send(kMobile, "one");
  // "two" and "three" get the same time, so their place in the list has to follow the order of
  // sending.
  m_now += 5;
  m_outbox->Send("13900139000", "two");
  m_outbox->Send(kMobile, "three");
  const auto all = m_outbox->List(std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].mobile, "13900139000");
  EXPECT_EQ(all[1].sentAt, m_now);
  const auto mine = m_outbox->List(std::string(kMobile));
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].text, "one");
  EXPECT_EQ(mine[1].text, "three");
}

}  // namespace
