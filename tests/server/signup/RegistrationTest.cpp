/*
 * Registers new users over HTTP with a code read from the outbox, and checks both the replies and
 * the rows left in the store. SendCode asks for a code, LastCode reads it, and Register sends it
 * with the encrypted password. Refusals carry a number: 2006 for input turned down before the code
 * is looked at, 2001 for a code that is not good, 9002 for a number already registered. The clock
 * stands still unless a test moves it, so a second code for the same number needs a step of 60
 * seconds.
 */
#include "SignupServer.h"

namespace {

using signuptest::Browser;
using signuptest::json;

constexpr const char* kMobile = "13812345678";
constexpr const char* kPassword = "Abc123!";

class RegistrationTest : public signuptest::SignupServer {
 protected:
  // Leaving repeated empty sends the same cipher text twice, so a test that wants a mismatch
  // passes another, non-empty password.
  json Register(Browser& browser, const std::string& mobile, const std::string& code, const std::string& password,
                const std::string& inviteCode = "", const std::string& repeated = "") {
    const auto encrypted = Encrypt(browser, password);
    return browser.Get("/restful/regservice/wxstep1",
                       {{"i", "0"},
                        {"orgNature", "1001"},
                        {"mobile", mobile},
                        {"mobileVerifyNo", code},
                        {"loginMobile", mobile},
                        {"loginPwd", encrypted},
                        {"loginRePwd", repeated.empty() ? encrypted : Encrypt(browser, repeated)},
                        {"inviteCode", inviteCode},
                        {"qq", "10001"}});
  }

  static json ErrorCode(const json& reply) {
    EXPECT_EQ(reply["returnCode"], 0) << reply;
    // A result that is no object gives a null value, which equals none of the expected numbers, so
    // the caller's comparison fails.
    return reply["result"].is_object() ? reply["result"]["errorCode"] : json();
  }
};

TEST_F(RegistrationTest, TheCodeFromTheOutboxRegistersAnAdministratorOfANewCompanyWhoCanSignIn) {
  const auto inviter = AddUser("13900139000", "Inviter1");
  Browser browser(m_port);
  ASSERT_EQ(SendCode(browser, "register", kMobile)["returnCode"], 1);
  const auto code = LastCode(kMobile);
  ASSERT_EQ(code.size(), 6u);

  // The invitation code is the inviter's mobile number.
  const auto reply = Register(browser, kMobile, code, kPassword, "13900139000");
  ASSERT_EQ(reply["returnCode"], 1) << reply;

  EXPECT_EQ(SignIn(browser, kMobile, kPassword)["success"], true);
  const auto session = browser.Get("/api/get.user.session")["result"];
  EXPECT_EQ(session["loginid"], kMobile);
  EXPECT_EQ(session["regType"], "1001");
  EXPECT_EQ(session["orgStatus"], "");
  EXPECT_EQ(session["companyName"], "");
  EXPECT_EQ(session["roleids"], ",11,");
  const auto user = m_accounts->FindByMobile(kMobile);
  ASSERT_TRUE(user);
  // The inviter's organisation is not shared: the new user gets a different one.
  EXPECT_NE(user->organisationId, inviter.organisationId);
  // The qq number and the invitation are read from the tables, through the test's own connection
  // to the server's database.
  auto qq = m_db->Prepare("SELECT qq FROM users WHERE id = ?1");
  qq.BindAll(user->id);
  ASSERT_TRUE(qq.Step());
  EXPECT_EQ(qq.Text(0), "10001");
  auto invitation = m_db->Prepare("SELECT inviter_user_id FROM invitations WHERE invitee_user_id = ?1");
  invitation.BindAll(user->id);
  ASSERT_TRUE(invitation.Step());
  EXPECT_EQ(invitation.Int(0), inviter.id);
}

TEST_F(RegistrationTest, AnInvitationCodeThatIsNoUsersNumberRecordsNothing) {
  Browser browser(m_port);
  ASSERT_EQ(SendCode(browser, "register", kMobile)["returnCode"], 1);
  // An unknown inviter does not stop the registration; it succeeds and leaves no row.
  ASSERT_EQ(Register(browser, kMobile, LastCode(kMobile), kPassword, "13700000000")["returnCode"], 1);
  auto invitations = m_db->Prepare("SELECT COUNT(*) FROM invitations");
  invitations.Step();
  EXPECT_EQ(invitations.Int(0), 0);
}

TEST_F(RegistrationTest, RefusalsCarryTheCodesThePageTellsApart) {
  AddUser("13900139000", "Taken123");
  Browser browser(m_port);
  const auto Code = [&](const std::string& mobile) {
    m_now += 60;
    EXPECT_EQ(SendCode(browser, "register", mobile)["returnCode"], 1);
    return LastCode(mobile);
  };

  // Refused before the code is looked at: the code stays good.
  std::string code = Code(kMobile);
  // One repeated character, a space, then a repetition that differs in its last character: Abc123!
  // against Abc123?.
  EXPECT_EQ(ErrorCode(Register(browser, kMobile, code, "aaaaaa")), 2006);
  EXPECT_EQ(ErrorCode(Register(browser, kMobile, code, "abc 123")), 2006);
  EXPECT_EQ(ErrorCode(Register(browser, kMobile, code, kPassword, "", "Abc123?")), 2006);
  const auto garbled = browser.Get("/restful/regservice/wxstep1", {{"orgNature", "1001"},
                                                                   {"mobile", kMobile},
                                                                   {"mobileVerifyNo", code},
                                                                   {"loginMobile", kMobile},
                                                                   {"loginPwd", "zz"},
                                                                   {"loginRePwd", "zz"}});
  EXPECT_EQ(ErrorCode(garbled), 2006);
  // Only the orgNature is wrong: 1002 where Register sends 1001.
  const auto otherNature = browser.Get("/restful/regservice/wxstep1", {{"orgNature", "1002"},
                                                                       {"mobile", kMobile},
                                                                       {"mobileVerifyNo", code},
                                                                       {"loginMobile", kMobile},
                                                                       {"loginPwd", Encrypt(browser, kPassword)},
                                                                       {"loginRePwd", Encrypt(browser, kPassword)}});
  EXPECT_EQ(ErrorCode(otherNature), 2006);
  EXPECT_EQ(ErrorCode(Register(browser, kMobile, Other(code), kPassword)), 2001);
  // A code is bound to the number it was sent to, so the right one fails for another number.
  EXPECT_EQ(ErrorCode(Register(browser, "13700137000", code, kPassword)), 2001);
  // Success with the first code proves that none of the refusals above spent it. The one wrong
  // code tried for this number stays below the five that void it.
  EXPECT_EQ(Register(browser, kMobile, code, kPassword)["returnCode"], 1);

  // A registered number: 9002 for the one who has its code, and the code is spent.
  code = Code("13900139000");
  EXPECT_EQ(ErrorCode(Register(browser, "13900139000", code, kPassword)), 9002);
  EXPECT_EQ(ErrorCode(Register(browser, "13900139000", code, kPassword)), 2001);
  // The owner's old password still works, so the attempts overwrote nothing.
  EXPECT_EQ(SignIn(browser, "13900139000", "Taken123")["success"], true);
}

TEST_F(RegistrationTest, FiveWrongCodesVoidTheCode) {
  Browser browser(m_port);
  ASSERT_EQ(SendCode(browser, "register", kMobile)["returnCode"], 1);
  const auto code = LastCode(kMobile);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ErrorCode(Register(browser, kMobile, Other(code), kPassword)), 2001) << i;
  }
  // The right code now gets the same 2001 as a wrong one.
  EXPECT_EQ(ErrorCode(Register(browser, kMobile, code, kPassword)), 2001);
  EXPECT_FALSE(m_accounts->FindByMobile(kMobile));

  // A new code, once the minute is over, works again.
  m_now += 60;
  ASSERT_EQ(SendCode(browser, "register", kMobile)["returnCode"], 1);
  EXPECT_EQ(Register(browser, kMobile, LastCode(kMobile), kPassword)["returnCode"], 1);
}

TEST_F(RegistrationTest, CodeRequestsAreLimitedAndRecoveryCodesGoOnlyToAccounts) {
  AddUser("13900139000", "Known123");
  Browser browser(m_port);
  EXPECT_EQ(SendCode(browser, "register", kMobile)["returnCode"], 1);
  EXPECT_EQ(SendCode(browser, "register", kMobile)["returnCode"], 0);
  // Another purpose does not get round the wait, which is counted for the number.
  EXPECT_EQ(SendCode(browser, "forgetpwd", kMobile)["returnCode"], 0);
  // An unknown purpose, then a number that is not accepted. Neither number has asked for a code
  // before, so it is not the wait that refuses them.
  EXPECT_EQ(SendCode(browser, "other", "13900139000")["returnCode"], 0);
  EXPECT_EQ(SendCode(browser, "register", "12900139000")["returnCode"], 0);

  // Known and unknown numbers get the same answer; only the known one gets a message.
  EXPECT_EQ(SendCode(browser, "forgetpwd", "13900139000")["returnCode"], 1);
  EXPECT_EQ(SendCode(browser, "forgetpwd", "13700137000")["returnCode"], 1);
  EXPECT_EQ(LastCode("13900139000").size(), 6u);
  EXPECT_EQ(LastCode("13700137000"), "");
}

}  // namespace
