/*
 * Takes a forgotten password through its three requests: a ticket for the number, a texted code
 * checked against it, and the new password sent with the ticket. The helpers each perform one step
 * for a given Browser, so a test can leave out a step, repeat it or mix clients and addresses.
 * Time is m_now, which the tests push forward instead of waiting. A ticket lookup answers 0 when
 * it succeeds, -1 for no account and -3 when there were too many, while the two later steps answer
 * 1 for success and 0 for refusal.
 */
#include "SignupServer.h"

namespace {

using signuptest::Browser;
using signuptest::json;

constexpr const char* kMobile = "13812345678";
constexpr const char* kOld = "OldPass1";
constexpr const char* kNew = "NewPass2";

class RecoveryTest : public signuptest::SignupServer {
 protected:
  void SetUp() override {
    SignupServer::SetUp();
    AddUser(kMobile, kOld);
  }

  // On success the reply's message is the ticket itself, which Change sends back as uuid.
  json Ticket(Browser& browser, const std::string& mobile = kMobile) {
    return browser.Get("/v/ajaxCheckMobile", {{"i", "0"}, {"mobile", mobile}, {"validatecode", ""}});
  }
  json Check(Browser& browser, const std::string& code, const std::string& mobile = kMobile) {
    return browser.Get("/restful/regservice/checkPath",
                       {{"i", "0"}, {"type", "forgetpwd"}, {"mobile", mobile}, {"mobileVerifyNo", code}});
  }
  // The number is fixed to kMobile; the password is encrypted for this browser before it is sent.
  json Change(Browser& browser, const std::string& ticket, const std::string& password = kNew) {
    return browser.Get("/restful/regservice/modifyForgetPwd",
                       {{"i", "0"}, {"mobile", kMobile}, {"newpass", Encrypt(browser, password)}, {"uuid", ticket}});
  }
  std::string Code(Browser& browser) {
    // Moves the clock past the wait between two codes to one number. Each call therefore also uses
    // up a minute of a ticket issued before it.
    m_now += 60;
    EXPECT_EQ(SendCode(browser, "forgetpwd", kMobile)["returnCode"], 1);
    return LastCode(kMobile);
  }
  bool PasswordIs(const std::string& password) { return m_accounts->CheckPassword(kMobile, password).has_value(); }
};

TEST_F(RecoveryTest, TicketCheckedCodeNewPasswordAndTheUsersOtherSignInsEnd) {
  // The two browsers come from different addresses, so what ends at the office was not done by the
  // office's own client.
  Browser office(m_port, "127.0.0.2");
  ASSERT_EQ(SignIn(office, kMobile, kOld)["success"], true);

  Browser home(m_port);
  const auto ticket = Ticket(home);
  ASSERT_EQ(ticket["returnCode"], 0);
  const auto uuid = ticket["message"].get<std::string>();
  EXPECT_EQ(uuid.size(), 64u);
  EXPECT_EQ(Check(home, Code(home))["returnCode"], 1);
  EXPECT_EQ(Change(home, uuid)["returnCode"], 1);

  EXPECT_TRUE(PasswordIs(kNew));
  EXPECT_FALSE(PasswordIs(kOld));
  // A changed password ends both the open session and the remembered sign-in of the other browser.
  EXPECT_FALSE(Online(office));
  EXPECT_FALSE(CanSignInAutomatically(office, kMobile));
  EXPECT_EQ(SignIn(home, kMobile, kNew)["success"], true);

  // Spent: the same ticket changes nothing a second time.
  EXPECT_EQ(Change(home, uuid, "Third333")["returnCode"], 0);
  EXPECT_TRUE(PasswordIs(kNew));
}

TEST_F(RecoveryTest, ATicketWithoutACheckedCodeChangesNothing) {
  Browser home(m_port);
  Browser stranger(m_port, "127.0.0.3");
  const auto uuid = Ticket(home)["message"].get<std::string>();

  // Never checked.
  EXPECT_EQ(Change(home, uuid)["returnCode"], 0);
  // The code checked by another client, which has no ticket: neither checked nor spent.
  const auto code = Code(home);
  const auto elsewhere = Check(stranger, code);
  EXPECT_EQ(elsewhere["returnCode"], 0);
  EXPECT_TRUE(elsewhere["result"]["message"].is_string());
  // The stranger's failed check must not have marked the code as checked for this ticket.
  EXPECT_EQ(Change(home, uuid)["returnCode"], 0);
  // A wrong code checks nothing.
  EXPECT_EQ(Check(home, Other(code))["returnCode"], 0);
  EXPECT_EQ(Change(home, uuid)["returnCode"], 0);
  // A made-up ticket, even after a right check.
  EXPECT_EQ(Check(home, code)["returnCode"], 1);
  EXPECT_EQ(Change(home, std::string(64, 'a'))["returnCode"], 0);
  // A weak password is refused and leaves the ticket for a good one.
  EXPECT_EQ(Change(home, uuid, "aaaaaa")["returnCode"], 0);
  EXPECT_TRUE(PasswordIs(kOld));
  // This success also shows that none of the refused attempts above spent the ticket or undid the
  // checked code.
  EXPECT_EQ(Change(home, uuid)["returnCode"], 1);
}

TEST_F(RecoveryTest, ATicketLastsTenMinutesFromItsIssue) {
  Browser home(m_port);
  auto uuid = Ticket(home)["message"].get<std::string>();
  EXPECT_EQ(Check(home, Code(home))["returnCode"], 1);
  // Code already took 60 seconds, so this brings the ticket to exactly 600, which is already too
  // old.
  m_now += 10 * 60 - 60;
  EXPECT_EQ(Change(home, uuid)["returnCode"], 0);
  EXPECT_TRUE(PasswordIs(kOld));

  uuid = Ticket(home)["message"].get<std::string>();
  const auto code = Code(home);
  // Now the check itself falls at 600 seconds after the issue. The code is only 540 seconds old,
  // so it is the ticket's age that refuses it.
  m_now += 10 * 60 - 60;
  EXPECT_EQ(Check(home, code)["returnCode"], 0);
}

TEST_F(RecoveryTest, FiveWrongCodesVoidTheCodeForTheTicket) {
  Browser home(m_port);
  const auto uuid = Ticket(home)["message"].get<std::string>();
  const auto code = Code(home);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Check(home, Other(code))["returnCode"], 0) << i;
  }
  // Even the right code is refused as the sixth try.
  EXPECT_EQ(Check(home, code)["returnCode"], 0);
  EXPECT_EQ(Change(home, uuid)["returnCode"], 0);
  EXPECT_TRUE(PasswordIs(kOld));
}

TEST_F(RecoveryTest, UnknownOrStoppedNumbersHaveNoAccount) {
  Browser home(m_port);
  EXPECT_EQ(Ticket(home, "13700137000")["returnCode"], -1);
  // An empty number is a failed lookup; a request with no mobile parameter at all gets a different
  // answer, tested at the end.
  EXPECT_EQ(Ticket(home, "")["returnCode"], -1);
  m_db->Prepare("UPDATE users SET status = 0 WHERE mobile = ?1").BindAll(kMobile).Run();
  EXPECT_EQ(Ticket(home)["returnCode"], -1);
}

TEST_F(RecoveryTest, LookupsAreLimitedPerAddressAndPerNumber) {
  // One address going through numbers finds out about ten of them, then hears it is busy.
  Browser scanner(m_port, "127.0.0.3");
  for (int i = 0; i < 12; ++i) {
    // The fourth lookup is the real account, the others are free numbers such as 13900001000. Hits
    // and misses count alike: ten are answered, then even the refusal no longer tells whether an
    // account exists.
    const auto reply = Ticket(scanner, i == 3 ? std::string(kMobile) : "1390000" + std::to_string(1000 + i));
    EXPECT_EQ(reply["returnCode"], i < 10 ? (i == 3 ? 0 : -1) : -3) << i;
    if (i >= 10) {
      EXPECT_EQ(reply["message"], "服务器繁忙，请稍后再试");
    }
  }
  // One number looked up from many addresses: five lookups, of which the user keeps the last
  // three tickets.
  for (int i = 0; i < 7; ++i) {
    Browser elsewhere(m_port, "127.0.1." + std::to_string(i + 1));
    // The scanner's hit was the first of the five lookups for this number, so four remain here
    // although each address is new.
    EXPECT_EQ(Ticket(elsewhere)["returnCode"], i < 4 ? 0 : -3) << i;
  }
  {
    const auto lock = m_db->Lock();
    auto tickets = m_db->Prepare("SELECT COUNT(*) FROM recovery_tickets");
    ASSERT_TRUE(tickets.Step());
    // Five tickets were issued for the account, one to the scanner and four here; the two oldest
    // are gone.
    EXPECT_EQ(tickets.Int(0), 3);
  }
  // Other numbers from other addresses are looked up as before, and the window passes.
  Browser home(m_port, "127.0.0.4");
  EXPECT_EQ(Ticket(home, "13900009999")["returnCode"], -1);
  m_now += 15 * 60;
  // Both limits have to be over for this: the scanner had used up its address and the others had
  // used up the number.
  EXPECT_EQ(Ticket(scanner)["returnCode"], 0);
}

TEST_F(RecoveryTest, ThePathWithoutAMobileNumberAnswersTheRechargeGiftRule) {
  Browser browser(m_port);
  const auto rule = browser.Get("/v/ajaxCheckMobile", {{"i", "0"}});
  EXPECT_EQ(rule["returnCode"], 1);
  EXPECT_DOUBLE_EQ(rule["result"]["rprate"].get<double>(), 0.1);
  EXPECT_EQ(rule["result"]["rpmin"], 10000);
  EXPECT_FALSE(browser.Has("drayko_recovery"));
}

}  // namespace
